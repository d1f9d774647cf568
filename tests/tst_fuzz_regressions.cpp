// Replays every committed fuzz input, starting inputs and past findings alike, through the
// properties the fuzz targets check, so a fault once found stays fixed in every build, sanitized or
// not.

#include "CodecCheck.h"
#include "DictionaryCheck.h"
#include "KernelRows.h"
#include "LibraryCheck.h"
#include "PhraseCheck.h"
#include "StreamCheck.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace morvelle;

namespace
{

// Makes one row for each file of a target's corpus, named after the file, so a failure names the
// input that caused it. Sorting by name keeps the order of rows the same from run to run.
void addCorpusRows(const QString &target)
{
    QTest::addColumn<QString>("path");
    // The directory is joined to the slash as adjacent string literals, so MORVELLE_FUZZ_CORPUS
    // must be defined as a quoted string.
    const QDir corpus(QStringLiteral(MORVELLE_FUZZ_CORPUS "/") + target);
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    // entryList() gives an empty list for a missing directory too, so a wrong path fails here
    // instead of replaying nothing.
    QVERIFY2(!names.isEmpty(), qPrintable("no corpus in " + corpus.path()));
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

QByteArray readInput(const QString &path)
{
    QFile file(path);
    // An empty file is an input like any other, so an unreadable one can't be reported as an empty
    // array; the whole run stops instead.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s: %s", qPrintable(path), qPrintable(file.errorString()));
    return file.readAll();
}

} // namespace

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    // Every test once for each kernel.
    void initTestCase_data() { kerneltesting::addKernelRows(); }
    // Qt Test calls init() before and cleanup() after each row, so the kernel is taken and given
    // back around every single input.
    void init() { m_kernels.use(); }
    void cleanup() { m_kernels.release(); }

    void codecCase_data() { addCorpusRows(QStringLiteral("fuzz_codecs")); }

    void codecCase()
    {
        QFETCH(QString, path);
        // The check returns an empty string when its properties hold and otherwise the text shown
        // as the failure.
        const QString fault = checkCodecCase(readInput(path));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void dictionaryBytes_data() { addCorpusRows(QStringLiteral("fuzz_dictionary")); }

    void dictionaryBytes()
    {
        QFETCH(QString, path);
        const QString fault = checkDictionaryBytes(readInput(path));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void phraseCase_data() { addCorpusRows(QStringLiteral("fuzz_phrase")); }

    void phraseCase()
    {
        QFETCH(QString, path);
        const QString fault = checkPhraseCase(readInput(path));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void libraryCase_data() { addCorpusRows(QStringLiteral("fuzz_library")); }

    void libraryCase()
    {
        QFETCH(QString, path);
        // Held in a local, so that the pointer and the size passed below come from one buffer that
        // outlives the call.
        const QByteArray input = readInput(path);
        const std::string fault = checkLibraryCase(
            reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()));
        QVERIFY2(fault.empty(), fault.c_str());
    }

    void streamCase_data() { addCorpusRows(QStringLiteral("fuzz_stream")); }

    void streamCase()
    {
        QFETCH(QString, path);
        const QString fault = checkStreamCase(readInput(path));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

private:
    kerneltesting::KernelRows m_kernels;
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"

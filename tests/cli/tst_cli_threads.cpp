#include "CliHarness.h"
#include "ConversionRegistry.h"
#include "PartCuts.h"
#include "RunCli.h"
#include "StreamConverter.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using namespace cliharness;

namespace
{

// Text that keeps every walk busy: phrases of the Taiwan and Hong Kong tables, characters with
// several candidates, full-width and ASCII punctuation, an ideographic description sequence,
// a supplementary character, a long stretch with nothing a cut may go before, and lines of
// every ending.
QByteArray mixedText(int lines)
{
    const QByteArray pieces[] = {
        "鼠标和软件在内存里，打印机的信息。\n",
        "头发发表了意见：干了这杯；台风来了！\r\n",
        "SQL注入攻击，PN结；B超 U盘\t里面后面\n",
        "⿰氵发头发，𠀀发出来了\r",
        "我们的计算机程序在网络上运行，出租车和自行车。\n",
        "香港的的士和巴士，冰箱里有雪糕和三文治。 ",
    };
    QByteArray text;
    for (int k = 0; k < lines; ++k) {
        text += pieces[k % std::size(pieces)];
        if (k % 37 == 20)
            text += QByteArray("头发").repeated(700); // no safe cut for 4 KiB
    }
    return text;
}

QByteArray encoded(const QByteArray &utf8, const QString &encoding)
{
    QStringEncoder encoder(encoding.toLatin1().constData());
    return encoder.encode(QString::fromUtf8(utf8));
}

// What a run left: its status, the output file and the messages.
struct Outcome {
    int status = -1;
    QByteArray output;
    QByteArray err;
    bool operator==(const Outcome &) const = default;
};

char *toString(const Outcome &outcome)
{
    return QTest::toString(QByteArray::number(outcome.status) + " err=" + outcome.err +
                           " output bytes=" + QByteArray::number(outcome.output.size()));
}

} // namespace

// The threaded path against one thread, byte for byte: parts cut at every edge the cut search
// can find, in every configuration and encoding.
class ThreadedConversion : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    QString path(const QString &name) const { return m_folder.filePath(name); }

    Outcome convert(QStringList arguments, int jobs, qint64 partSize = 1 << 20,
                    qsizetype blockSize = 64 * 1024, qsizetype held = 16 << 20)
    {
        QFile::remove(path("out.txt"));
        const QString err = path("err.txt");
        const int errFd = ::open(QFile::encodeName(err).constData(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        morvelle::cli::CliSettings settings;
        settings.blockSize = blockSize;
        settings.partSize = partSize;
        settings.heldPartOutput = held;
        arguments.prepend("morvelle-convert");
        arguments << "--jobs" << QString::number(jobs) << "-o" << path("out.txt");
        morvelle::cli::CliStreams streams;
        streams.err = errFd;
        Outcome outcome;
        outcome.status = morvelle::cli::runCli(arguments, streams, settings);
        ::close(errFd);
        outcome.output = QFile::exists(path("out.txt")) ? readFile(path("out.txt")) : "<none>";
        outcome.err = readFile(err);
        return outcome;
    }

private slots:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void sameAsOneThread_data()
    {
        QTest::addColumn<QString>("conversion");
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<qint64>("partSize");
        const QList<std::pair<QString, QString>> encodings = {
            {"UTF-8", "UTF-8"},     {"UTF-16LE", "UTF-8"},    {"UTF-8", "UTF-16BE"},
            {"UTF-16BE", "UTF-16"}, {"UTF-32LE", "UTF-32LE"}, {"UTF-32BE", "UTF-8"},
            {"GBK", "GBK"},         {"GB18030", "UTF-8"},     {"UTF-8", "GB18030"},
            {"Big5", "Big5"},
        };
        for (const QString conversion : {"s2t", "s2twp", "tw2sp", "s2hk", "t2jp", "jf"}) {
            for (const auto &[in, out] : encodings) {
                for (const qint64 partSize : {7, 1000, 4096}) {
                    QTest::addRow("%s %s to %s, parts of %lld", qPrintable(conversion),
                                  qPrintable(in), qPrintable(out), partSize)
                        << conversion << in << out << partSize;
                }
            }
        }
    }

    // Big5 cannot hold every character of the text: the two must then fail alike.
    void sameAsOneThread()
    {
        QFETCH(QString, conversion);
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);
        QFETCH(qint64, partSize);
        QByteArray text = mixedText(300);
        if (inputEncoding == "Big5")
            text = morvelle::convertBytes(text, morvelle::sharedConverter("s2t"));
        writeFile(path("in.txt"), encoded(text, inputEncoding));
        const QStringList arguments = {"-c",          conversion,          "--input-encoding",
                                       inputEncoding, "--output-encoding", outputEncoding,
                                       path("in.txt")};
        const Outcome one = convert(arguments, 1);
        QCOMPARE(convert(arguments, 4, partSize, 1000), one);
        QCOMPARE(convert(arguments, 3, partSize, 64 * 1024, 100), one);
        if (inputEncoding == "UTF-8" && outputEncoding == "UTF-8")
            QCOMPARE(one.status, 0);
    }

    // Parts really are cut: the last place before each line break, in every encoding, with
    // the text before it shown (the window starts inside a character).
    void cutsBeforeLineBreaks_data()
    {
        QTest::addColumn<QString>("encoding");
        for (const QString encoding :
             {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "GBK", "GB18030", "Big5"})
            QTest::newRow(qPrintable(encoding)) << encoding;
    }

    void cutsBeforeLineBreaks()
    {
        QFETCH(QString, encoding);
        const auto s2t = morvelle::sharedConverter("s2t");
        // Every character but the line breaks is in a key.
        const QByteArray lineBreak = encoded("\n", encoding);
        const QByteArray before = encoded(QByteArray("头发").repeated(2000), encoding);
        const QByteArray after = encoded("头发头发", encoding);
        const QByteArray text = before + lineBreak + before + lineBreak + after;
        // A window that starts one byte into the text: its first unit is cut off.
        QCOMPARE(morvelle::cli::lastSafeCut(QByteArrayView(text).sliced(1), 1,
                                            morvelle::Encoding::fromName(encoding), *s2t),
                 2 * before.size() + lineBreak.size() - 1);
        // With too little text before it, a cut is not safe: an ideographic description
        // sequence may have started there.
        QCOMPARE(
            morvelle::cli::lastSafeCut(lineBreak + encoded("头发", encoding) + lineBreak + after, 0,
                                       morvelle::Encoding::fromName(encoding), *s2t),
            -1);
    }

    // The first error of the input is reported, whichever thread meets one first.
    void firstErrorAsOneThread_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<QByteArray>("message");
        const QByteArray text = mixedText(600);
        const qsizetype middle = text.indexOf('\n', text.size() * 3 / 4) + 1;
        const qsizetype early = text.indexOf('\n', text.size() / 5) + 1;
        QTest::newRow("invalid byte in a later part")
            << QByteArray(text).insert(middle, "\xFF") << "UTF-8"
            << "UTF-8"
            << "invalid UTF-8 input at byte offset " + QByteArray::number(middle);
        QTest::newRow("two invalid bytes: the first counts")
            << QByteArray(text).insert(middle, "\xC3").insert(early, "\xED\xA0\x80") << "UTF-8"
            << "UTF-8"
            << "invalid UTF-8 input at byte offset " + QByteArray::number(early);
        QTest::newRow("cut off at the end")
            << text + "\xE5\xA4"
            << "UTF-8"
            << "UTF-8"
            << "invalid UTF-8 input at byte offset " + QByteArray::number(text.size());
        QByteArray gbkText = text; // all of whose conversion GBK holds
        gbkText.replace("⿰", "").replace("𠀀", "");
        const qsizetype gbkMiddle = gbkText.indexOf('\n', gbkText.size() * 3 / 4) + 1;
        QTest::newRow("a character GBK cannot hold")
            << gbkText.insert(gbkMiddle, "\xF0\x9F\x98\x80") << "UTF-8"
            << "GBK"
            << "at byte offset " + QByteArray::number(gbkMiddle) + " cannot be written as GBK";
        // UTF-32 units that are no characters, in a later part; a lone UTF-16 surrogate, which
        // UTF-32 cannot hold.
        const qsizetype unitMiddle = QString::fromUtf8(text.first(middle)).size();
        const qsizetype utf32Middle = QString::fromUtf8(text.first(middle)).toUcs4().size() * 4;
        for (const char32_t bad : {char32_t(0x110000), char32_t(0xDC00)}) {
            QByteArray utf32 = encoded(text, QStringLiteral("UTF-32LE"));
            const char unit[] = {char(bad), char(bad >> 8), char(bad >> 16), char(bad >> 24)};
            utf32.insert(utf32Middle, QByteArray(unit, 4));
            QTest::addRow("UTF-32 unit %X in a later part", uint(bad))
                << utf32 << "UTF-32LE"
                << "UTF-16LE"
                << "invalid UTF-32LE input at byte offset " + QByteArray::number(utf32Middle);
        }
        QByteArray utf16 = encoded(text, QStringLiteral("UTF-16LE"));
        utf16.insert(unitMiddle * 2, QByteArray("\x00\xD8", 2));
        QTest::newRow("lone surrogate as UTF-32")
            << utf16 << "UTF-16LE"
            << "UTF-32BE"
            << "character U+D800 at byte offset " + QByteArray::number(unitMiddle * 2) +
                   " cannot be written as UTF-32BE";
    }

    void firstErrorAsOneThread()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);
        QFETCH(QByteArray, message);
        writeFile(path("in.txt"), input);
        const QStringList arguments = {
            "-c",           "s2t",         "--input-encoding", inputEncoding, "--output-encoding",
            outputEncoding, path("in.txt")};
        const Outcome one = convert(arguments, 1);
        QVERIFY2(one.err.contains(message), one.err.constData());
        QCOMPARE(one.status, 1);
        QCOMPARE(one.output, QByteArray("<none>"));
        for (const qint64 partSize : {100, 4096})
            QCOMPARE(convert(arguments, 6, partSize), one);
    }

    // The records of --ambiguities: their windows (one a MiB of input, ending at the same place
    // however the parts fall), the sources numbered in the order first seen over the whole text,
    // the end record, and the first invalid byte.
    void ambiguitiesAsOneThread_data()
    {
        QTest::addColumn<QString>("conversion");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<qint64>>("partSizes");
        const QByteArray shortText = mixedText(300);
        // Past two MiB, with a stretch no cut may go in across the first MiB's end.
        const qint64 mib = 1 << 20;
        QByteArray longText = mixedText(9000).first(mib - 3000);
        longText += QByteArray("头发").repeated(1000) + mixedText(20000);
        longText = longText.first(longText.indexOf('\n', 2 * mib + 5000) + 1);
        const qsizetype later = longText.indexOf('\n', mib + mib / 2) + 1;
        const QList<qint64> small = {7, 1000, 4096};
        const QList<qint64> large = {4096, 100000, mib / 2, mib};
        for (const QString conversion : {"s2t", "s2twp", "tw2sp"}) {
            QTest::addRow("%s, short", qPrintable(conversion)) << conversion << shortText << small;
            QTest::addRow("%s, past two MiB", qPrintable(conversion))
                << conversion << longText << large;
        }
        QTest::newRow("s2t, invalid byte in a later part")
            << "s2t" << QByteArray(longText).insert(later, "\xFF") << large;
        QTest::newRow("s2t, invalid byte just before a MiB")
            << "s2t" << QByteArray(longText).insert(mib - 100, "\xC3\x28") << large;
    }

    void ambiguitiesAsOneThread()
    {
        QFETCH(QString, conversion);
        QFETCH(QByteArray, input);
        QFETCH(QList<qint64>, partSizes);
        writeFile(path("in.txt"), input);
        const QStringList arguments = {"-c", conversion, "--ambiguities", path("in.txt")};
        const Outcome one = convert(arguments, 1);
        QVERIFY(one.output.contains("{\"end\":") || one.status == 1);
        for (const qint64 partSize : partSizes)
            QCOMPARE(convert(arguments, 5, partSize, 1000), one);
        QCOMPARE(convert(arguments, 3, partSizes.last()), one);

        // And a file made its own records.
        morvelle::cli::CliSettings settings;
        settings.partSize = partSizes.first();
        QCOMPARE(
            morvelle::cli::runCli(QStringList{"morvelle-convert", "-c", conversion, "--ambiguities",
                                              "--jobs", "4", "--in-place", path("in.txt")},
                                  {}, settings),
            one.status);
        if (one.status == 0)
            QCOMPARE(readFile(path("in.txt")), one.output);
    }

    // Several inputs into one file, and one converted into itself.
    void severalInputsAndInPlace()
    {
        const QByteArray first = mixedText(200);
        const QByteArray second = mixedText(150).sliced(mixedText(1).size());
        writeFile(path("a.txt"), first);
        writeFile(path("b.txt"), second);
        const QStringList arguments = {"-c", "s2twp", path("a.txt"), path("b.txt")};
        const Outcome one = convert(arguments, 1);
        QCOMPARE(one.status, 0);
        QCOMPARE(convert(arguments, 5, 512), one);

        const QByteArray expected = one.output.first(
            morvelle::convertBytes(first, morvelle::sharedConverter("s2twp")).size());
        morvelle::cli::CliSettings settings;
        settings.partSize = 333;
        QCOMPARE(morvelle::cli::runCli(QStringList{"morvelle-convert", "-c", "s2twp", "--jobs", "4",
                                                   "--in-place", path("a.txt")},
                                       {}, settings),
                 0);
        QCOMPARE(readFile(path("a.txt")), expected);
    }

    // Into anything but a regular file the parts go one after the other: here a file opened
    // for appending, whose every write goes to its end.
    void inOrderIntoAnAppendedFile()
    {
        const QByteArray text = mixedText(400);
        writeFile(path("in.txt"), text);
        writeFile(path("appended.txt"), "kept\n");
        const int fd = ::open(QFile::encodeName(path("appended.txt")).constData(),
                              O_WRONLY | O_APPEND | O_CLOEXEC);
        morvelle::cli::CliStreams streams;
        streams.out = fd;
        morvelle::cli::CliSettings settings;
        settings.partSize = 700;
        settings.heldPartOutput = 300;
        const int status = morvelle::cli::runCli(
            QStringList{"morvelle-convert", "-c", "s2hk", "--jobs", "4", path("in.txt")}, streams,
            settings);
        ::close(fd);
        QCOMPARE(status, 0);
        QCOMPARE(readFile(path("appended.txt")),
                 "kept\n" + morvelle::convertBytes(text, morvelle::sharedConverter("s2hk")));
    }

    void jobsMustBeANumber_data()
    {
        QTest::addColumn<QString>("jobs");
        for (const QString jobs : {"0", "-1", "x", "", "1025", "+4", " 4", "4k"})
            QTest::newRow(qPrintable("'" + jobs + "'")) << jobs;
    }

    void jobsMustBeANumber()
    {
        QFETCH(QString, jobs);
        const Run result = run({"--jobs", jobs}, m_folder.path(), "头发\n");
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("invalid number of jobs"), result.err.constData());
    }
};

QTEST_GUILESS_MAIN(ThreadedConversion)
#include "tst_cli_threads.moc"

// MORVELLE_KERNELS as a user sets it: each kernel the processor runs gives the same bytes as the
// default in every mode; a name that is none, or kernels the processor cannot run, end the
// program with status 2 and a message that says what there is.

#include "CliHarness.h"
#include "Kernels.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cliharness;

namespace
{

// Built at run time because the list depends on the processor, in the order supportedKernels()
// gives, which the messages must share.
QString supportedNames()
{
    QStringList names;
    for (const morvelle::Kernels kernels : morvelle::supportedKernels())
        names.append(morvelle::kernelsName(kernels));
    return names.join(QStringLiteral(", "));
}

Run runWithKernels(const QByteArray &setting, const QStringList &arguments, const QString &folder,
                   const QByteArray &input)
{
    // The variable is set for this one call and removed again, so that runs made through plain
    // run() use the default kernels.
    qputenv("MORVELLE_KERNELS", setting);
    // The qualified name is needed: the variable being declared is also called run and already
    // hides the function in its own initializer.
    const Run run = cliharness::run(arguments, folder, input);
    qunsetenv("MORVELLE_KERNELS");
    return run;
}

} // namespace

class TestCliKernels : public QObject
{
    Q_OBJECT

private slots:
    void refusesWhatCannotRun_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QByteArray>("message");
        // "AVX512" is there for its capitals: avx512 is a valid name, so the row shows that case
        // matters.
        for (const char *unknown : {"neon", "AVX512", "fast"})
            QTest::newRow(unknown)
                << QByteArray(unknown)
                << QStringLiteral("morvelle-convert: MORVELLE_KERNELS: %1 is not one of scalar, "
                                  "sse2, avx512 (supported: %2)\n")
                       .arg(QString::fromLatin1(unknown), supportedNames())
                       .toUtf8();
        // These rows depend on the machine. Where the processor runs every kernel the loop adds
        // none, and the three unknown names above are still tested.
        for (const morvelle::Kernels kernels : morvelle::allKernels()) {
            if (!morvelle::processorRuns(kernels))
                QTest::newRow(qPrintable(morvelle::kernelsName(kernels)))
                    << morvelle::kernelsName(kernels).toUtf8()
                    << QStringLiteral("morvelle-convert: MORVELLE_KERNELS: %1 is not supported by "
                                      "this processor (supported: %2)\n")
                           .arg(morvelle::kernelsName(kernels), supportedNames())
                           .toUtf8();
        }
    }

    // Before anything else, even --help.
    void refusesWhatCannotRun()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QByteArray, message);
        QTemporaryDir folder;
        // The empty list would normally convert the input and --help would print a text, yet both
        // must end in the same refusal with nothing on standard output.
        for (const QStringList &arguments : {QStringList{}, QStringList{"--help"}}) {
            const Run run = runWithKernels(setting, arguments, folder.path(), "汉字\n");
            QCOMPARE(run.exitCode, 2);
            QCOMPARE(run.err, message);
            QCOMPARE(run.out, QByteArray());
        }
    }

    // Kernels the processor cannot run get a row too, so the report shows them as skipped instead
    // of leaving them out.
    void eachKernelGivesTheSameBytes_data()
    {
        QTest::addColumn<QByteArray>("setting");
        for (const morvelle::Kernels kernels : morvelle::allKernels())
            QTest::newRow(qPrintable(morvelle::kernelsName(kernels)))
                << morvelle::kernelsName(kernels).toUtf8();
    }

    void eachKernelGivesTheSameBytes()
    {
        QFETCH(QByteArray, setting);
        // Asks the function that judges the setting itself, so a row is skipped exactly when the
        // setting would give an error. QSKIP ends this row only.
        if (!morvelle::kernelsForSetting(setting).error.isEmpty())
            QSKIP(setting + ": not supported by this processor");
        QTemporaryDir folder;
        // One line is 35 bytes, ten characters of three bytes and five of ASCII, so the repeats
        // give 10500 bytes and the ending makes 10513. The two-byte é occurs only in that ending,
        // after the long regular part.
        const QByteArray text =
            QByteArray("汉字简体，头发和软件 abc\n").repeated(300) + "鼠标 café\n";
        // Two runs keep the default output encoding and three choose another, so conversion and
        // encoding are both compared between kernels.
        for (const QStringList &arguments :
             {QStringList{"-c", "jf"}, QStringList{"-c", "s2t"},
              QStringList{"-c", "jf", "--output-encoding", "GBK"},
              QStringList{"-c", "jf", "--output-encoding", "UTF-16LE"},
              QStringList{"-c", "s2tw", "--output-encoding", "GB18030"}}) {
            const Run expected = cliharness::run(arguments, folder.path(), text);
            // Without this check, two runs that failed in the same way would pass as equal.
            QCOMPARE(expected.exitCode, 0);
            const Run run = runWithKernels(setting, arguments, folder.path(), text);
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, expected.out);
            QCOMPARE(run.err, QByteArray());
        }
    }
};

// No display is needed, since this main() creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestCliKernels)
#include "tst_cli_kernels.moc"

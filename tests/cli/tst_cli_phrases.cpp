// Phrase-level conversion from the command line: every configuration by name, a configuration
// of the user's own, the option for tofu-risk dictionaries, --ambiguities, and the errors of a
// configuration, each leaving the output as it was. Expected texts are the reference
// converter's.

#include "CliHarness.h"
#include "EmbeddedConfigurations.h"
#include "RunCli.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace cliharness;

namespace
{

// The text needs phrases to come out right: 发 becomes 髮 in 头发 but 發 in 发表, and 台风 becomes 颱風.
// Converting character by character could not give both forms of 发.
const QByteArray kSimplified = "头发干燥，这里吃面。软件和鼠标，台风发表了意见。\n";
// What s2t makes of the text above. It is also the input of the rows that start from traditional
// text.
const QByteArray kTraditional = "頭髮乾燥，這裏喫麪。軟件和鼠標，颱風發表了意見。\n";
// Put into an -o target before a run that must fail, then compared byte for byte afterwards.
const QByteArray kPrecious = "an existing file that must survive\n";

} // namespace

class TestCliPhrases : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    QString path(const QString &name) const { return m_folder.filePath(name); }

private slots:
    void init() { QVERIFY(m_folder.isValid()); }
    // Each row starts from an empty folder at the same path, so no bad.json or out.txt of an
    // earlier row can affect it.
    void cleanup()
    {
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
    }

    // The rows share one sentence where they can, so that configurations differ only in the words
    // they treat differently.
    void everyConfigurationConverts_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray s = kSimplified;
        const QByteArray t = kTraditional;
        const QByteArray simplified = "头发干燥，这里吃面。软件和鼠标，台风发表了意见。\n";
        QTest::newRow("s2t") << "s2t" << s << t;
        // Differs from plain s2t in 裡 for 裏 and in 吃麵 for 喫麪, while 軟件 and 鼠標 stay.
        QTest::newRow("s2tw") << "s2tw" << s
                              << QByteArray("頭髮乾燥，這裡吃麵。軟件和鼠標，颱風發表了意見。\n");
        // Adds regional words to the s2tw result: 軟體 for 軟件 and 滑鼠 for 鼠標.
        QTest::newRow("s2twp") << "s2twp" << s
                               << QByteArray("頭髮乾燥，這裡吃麵。軟體和滑鼠，颱風發表了意見。\n");
        QTest::newRow("s2hk") << "s2hk" << s
                              << QByteArray("頭髮乾燥，這裏吃麪。軟件和鼠標，颱風發表了意見。\n");
        // Of the two computer words only the mouse changes, to 滑鼠. 軟件 stays, unlike in s2twp.
        QTest::newRow("s2hkp") << "s2hkp" << s
                               << QByteArray("頭髮乾燥，這裏吃麪。軟件和滑鼠，颱風發表了意見。\n");
        // All five lead back to the same simplified sentence from the s2t text, so one expected
        // value serves them.
        for (const char *name : {"t2s", "tw2s", "tw2sp", "hk2s", "hk2sp"})
            QTest::newRow(name) << name << t << simplified;
        QTest::newRow("t2tw") << "t2tw" << t
                              << QByteArray("頭髮乾燥，這裡吃麵。軟件和鼠標，颱風發表了意見。\n");
        QTest::newRow("t2hk") << "t2hk" << t
                              << QByteArray("頭髮乾燥，這裏吃麪。軟件和鼠標，颱風發表了意見。\n");
        QTest::newRow("t2jp") << "t2jp" << t
                              << QByteArray("頭髪乾燥，這裏喫麺。軟件和鼠標，颱風発表了意見。\n");
        QTest::newRow("tw2t") << "tw2t" << QByteArray("裡台") << QByteArray("裏台");
        // Input and output are equal on purpose: these characters must pass through unchanged.
        QTest::newRow("hk2t") << "hk2t" << QByteArray("裏着") << QByteArray("裏着");
        QTest::newRow("jp2t") << "jp2t" << QByteArray("芸術の国") << QByteArray("藝術の國");
        // The empty name makes the test function leave out -c altogether, which is not the same as
        // passing an empty value.
        QTest::newRow("the default is s2t") << QString() << s << t;
        QTest::newRow("a name with .json") << "s2twp.json" << s
                                           << QByteArray("頭髮乾燥，這裡吃麵。軟體和滑鼠，"
                                                         "颱風發表了意見。\n");
        // Here 发 becomes 發 even in 头发, and 干 becomes 幹, where s2t gives 頭髮乾燥. The row would fail
        // if jf began to use those phrases.
        QTest::newRow("the built-in dictionary")
            << "jf" << QByteArray("头发干燥") << QByteArray("頭發幹燥");
    }

    void everyConfigurationConverts()
    {
        QFETCH(QString, config);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // Only a row with an empty name runs without -c.
        const QStringList arguments = config.isEmpty() ? QStringList() : QStringList{"-c", config};
        const Run result = run(arguments, m_folder.path(), input);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected);
    }

    // A configuration file of one's own, with text dictionaries beside it, run from elsewhere.
    void configurationOfOnesOwn()
    {
        // The run starts in the parent of conf, so the dictionaries, named without a folder, can
        // be found only beside the configuration.
        QDir(m_folder.path()).mkpath("conf");
        writeFile(path("conf/mine.json"),
                  R"({"name": "mine", "segmentation": {"type": "mmseg",
                        "dict": {"type": "text", "file": "phrases.txt"}},
                      "conversion_chain": [{"dict": {"type": "group", "dicts": [
                        {"type": "text", "file": "phrases.txt"},
                        {"type": "text", "file": "chars.txt"}]}}]})");
        // This dictionary is used twice, to cut the text into words and as the first member of the
        // group that converts them.
        writeFile(path("conf/phrases.txt"), "头发\t頭髮\n");
        // 发 has two candidates separated by a space, and the first of them is the one that gets
        // used.
        writeFile(path("conf/chars.txt"), "头\t頭\n发\t發 髮\n");
        // Segmentation takes 头发 as one word, which the phrase dictionary turns into 頭髮. The second
        // 发 is in no phrase, falls to chars.txt and becomes 發.
        const Run result = run({"-c", "conf/mine.json"}, m_folder.path(), "头发发\n");
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("頭髮發\n"));
    }

    void tofuRiskDictionariesOnlyWhenAsked()
    {
        // The same character is converted with and without the option, so the option alone
        // accounts for the difference.
        QCOMPARE(run({"-c", "t2s"}, m_folder.path(), "俓").out, QByteArray("俓"));
        QCOMPARE(run({"-c", "t2s", "--include-tofu-risk-dictionaries"}, m_folder.path(), "俓").out,
                 QByteArray("𠇹"));
    }

    void ambiguitiesAreTheReferencesRecords()
    {
        // The definition of 它 comes before the record that refers to it by number, "s":0. The 28
        // output bytes are nine characters of three bytes, 它 included, and the line feed.
        const Run result = run({"--ambiguities"}, m_folder.path(), "头发发表，台上它。\n");
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray(R"({"def":"它"}
{"lit":"頭髮發表，臺上"}
{"amb":{"t":"它","s":0}}
{"lit":"。\n"}
{"end":{"output_bytes":28,"ambiguities":1,"sources":1}}
)"));
    }

    // Several files give one stream of records, as their concatenation does: sources numbered
    // once, one end, a character split between the files whole again.
    void ambiguitiesOfSeveralFilesAreOneStream()
    {
        const QByteArray first = "头发发表，台上它。\n干";
        const QByteArray second = "燥，发\n";
        const QByteArray cut = "\xE5\x8F"; // 发 (E5 8F 91) split between the files
        // Neither file is valid UTF-8 alone: this one ends with two bytes of a character and the
        // next begins with its third.
        writeFile(path("a.txt"), first + "，" + cut);
        writeFile(path("b.txt"), "\x91" + second);
        const Run joined =
            run({"--ambiguities"}, m_folder.path(), first + "，" + cut + "\x91" + second);
        QCOMPARE(joined.exitCode, 0);
        // Checked on the joined run, so that the equality below also proves a single end record
        // for the two files.
        QVERIFY(joined.out.count("\"end\"") == 1);
        // One file is given by position and the other with -i, and they must be read in
        // command-line order.
        const Run files = run({"--ambiguities", "a.txt", "-i", "b.txt"}, m_folder.path());
        QCOMPARE(files.err, QByteArray());
        QCOMPARE(files.exitCode, 0);
        QCOMPARE(files.out, joined.out);
    }

    void ambiguitiesNameTheFileOfAnInvalidByte()
    {
        writeFile(path("a.txt"), "发表\n");
        // Two characters of three bytes stand before the bad byte, so its offset is 6. Counted
        // from the start of a.txt, which has 7 bytes, it would be 13.
        writeFile(path("b.txt"), "头发\xFF");
        const Run result = run({"--ambiguities", "a.txt", "b.txt"}, m_folder.path());
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.startsWith("morvelle-convert: cannot convert 'b.txt': invalid UTF-8 "
                                       "input at byte offset 6"),
                 result.err.constData());
        // Records may already be out when the error is met, but the end record must not follow, so
        // a broken stream cannot look complete.
        QVERIFY(!result.out.contains("\"end\""));
    }

    // Blocks cut anywhere give the whole text's bytes, phrases across the cuts included.
    void phrasesSurviveEveryBlockSize()
    {
        // One sentence is 73 bytes, so the input has 2920 and even the largest block size below
        // does not hold all of it.
        const QByteArray input = kSimplified.repeated(40);
        const QByteArray expected = kTraditional.repeated(40);
        writeFile(path("in.txt"), input);
        for (const qsizetype blockSize : {1, 2, 3, 5, 7, 64, 1000}) {
            // Emptied for each size, so the output of the previous round cannot pass for this one.
            writeFile(path("out.txt"), {});
            // The block size is set through CliSettings, so this test calls runCli() directly. It
            // therefore supplies the program name as first argument and full paths.
            morvelle::cli::CliSettings settings;
            settings.blockSize = blockSize;
            const QStringList arguments = {"morvelle-convert", "-c", "s2t",
                                           path("in.txt"),     "-o", path("out.txt")};
            QCOMPARE(morvelle::cli::runCli(arguments, {}, settings), 0);
            QCOMPARE(readFile(path("out.txt")), expected);
        }
    }

    // A broken configuration is reported with the file (and line) at fault, before anything is
    // written: an -o target stays as it was.
    void brokenConfigurationLeavesTheOutput_data()
    {
        // The message column holds only the part that identifies the fault. The common beginning
        // is checked in the test function.
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QByteArray>("dictionary");
        QTest::addColumn<QByteArray>("message");
        const QByteArray usesText =
            R"({"conversion_chain": [{"dict": {"type": "text", "file": "d.txt"}}]})";
        // The array is never closed, so parsing the configuration fails and the message has to
        // name bad.json itself, no dictionary.
        QTest::newRow("JSON syntax")
            << "{\"conversion_chain\": [" << QByteArray() << QByteArray("bad.json:");
        QTest::newRow("unknown dictionary type")
            << R"({"conversion_chain": [{"dict": {"type": "darts", "file": "d.txt"}}]})"
            << QByteArray() << QByteArray("darts");
        // An empty dictionary column means that no dictionary file is written, which is what makes
        // it missing.
        QTest::newRow("missing dictionary")
            << QString::fromUtf8(usesText) << QByteArray() << QByteArray("d.txt");
        QTest::newRow("a line without a tab")
            << QString::fromUtf8(usesText) << QByteArray("汉\t漢\n汉字 漢字\n")
            << QByteArray("d.txt:2:");
        // The length counts the 19 characters of the header and the two bytes after it, where the
        // file breaks off.
        QTest::newRow("truncated ocd2")
            << R"({"conversion_chain": [{"dict": {"type": "ocd2", "file": "d.ocd2"}}]})"
            << QByteArray("OPENCC_MARISA_0.2.5\x01\x02", 21) << QByteArray("d.ocd2");
        // A flag of the trie's links changed: marisa's own reader crashes on it.
        QFile standard(morvelle::phrase::embeddedDictionaryFolder() + "/STCharacters.ocd2");
        // A real dictionary is the base, so everything but the changed byte is valid and the
        // loader has to notice the damage in the trie.
        QVERIFY(standard.open(QIODevice::ReadOnly));
        QByteArray damaged = standard.readAll();
        // The change is made to the copy in memory. The index fits this dictionary's present
        // contents and must be found anew if the file is ever replaced by a different one.
        damaged[7757] = '\x01';
        QTest::newRow("a damaged ocd2 trie")
            << R"({"conversion_chain": [{"dict": {"type": "ocd2", "file": "d.ocd2"}}]})" << damaged
            << QByteArray("d.ocd2: damaged .ocd2 trie: ");
    }

    void brokenConfigurationLeavesTheOutput()
    {
        QFETCH(QString, configuration);
        QFETCH(QByteArray, dictionary);
        QFETCH(QByteArray, message);
        writeFile(path("bad.json"), configuration.toUtf8());
        if (!dictionary.isEmpty()) {
            // The same bytes go under both names, and the configuration of the row decides which
            // of the two is read.
            writeFile(path("d.txt"), dictionary);
            writeFile(path("d.ocd2"), dictionary);
        }
        writeFile(path("out.txt"), kPrecious);
        const Run result = run({"-c", "bad.json", "-o", "out.txt"}, m_folder.path(), kSimplified);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.startsWith("morvelle-convert: ") && result.err.contains(message),
                 result.err.constData());
        // One line feed means one line of error, however the text of the message varies.
        QCOMPARE(result.err.count('\n'), 1);
        // Shows that the configuration and its dictionaries were loaded before the output file was
        // touched.
        QCOMPARE(readFile(path("out.txt")), kPrecious);
        QCOMPARE(result.out, QByteArray());
    }
};

// The main() made here needs no display, as it creates a QCoreApplication and no windows.
QTEST_GUILESS_MAIN(TestCliPhrases)
#include "tst_cli_phrases.moc"

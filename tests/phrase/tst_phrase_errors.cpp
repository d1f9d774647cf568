// Every way a configuration or one of its dictionaries can fail to load gives a
// ConfigurationError that names the file at fault, and the line where there is one; none
// crashes, truncated and foreign .ocd2 files included.

#include "ConfigurationError.h"
#include "ConfigurationLoader.h"
#include "EmbeddedConfigurations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace morvelle::phrase;

namespace
{

using Files = QList<QPair<QString, QByteArray>>;

// Valid in itself, so that an error inside a dictionary comes from d.txt, which is looked for
// beside c.json.
const QByteArray kTextChain =
    R"({ "conversion_chain": [{ "dict": { "type": "text", "file": "d.txt" } }] })";
const QByteArray kOcd2Chain =
    R"({ "conversion_chain": [{ "dict": { "type": "ocd2", "file": "d.ocd2" } }] })";
const QByteArray kReviewedChain =
    R"({ "conversion_chain": [{ "dict": { "type": "reviewed", "file": "d.txt" } }] })";
// Names p.txt twice, as the segmentation's phrases and as the chain's dictionary, so a row needs
// two files besides c.json and can put its fault in w.txt alone.
const QByteArray kLattice = R"({ "segmentation": { "type": "lattice",
    "dict": { "type": "text", "file": "p.txt" },
    "vocabulary": { "type": "word_frequencies", "file": "w.txt" } },
    "conversion_chain": [{ "dict": { "type": "text", "file": "p.txt" } }] })";

// Gives the bytes of a real dictionary, which the .ocd2 rows cut short. It stops the program on
// failure: QVERIFY returns without a value, so it cannot stand in a function that returns one.
QByteArray standardDictionary()
{
    QFile file(embeddedDictionaryFolder() + QStringLiteral("/TWVariants.ocd2"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the embedded dictionaries are missing");
    return file.readAll();
}

} // namespace

// Each row of reports_data is a set of small files with the error they must cause. reports writes
// them to a folder of its own, loads c.json and compares the exception's file, line and reason, so
// a new failure needs only a new row.
class TestPhraseErrors : public QObject
{
    Q_OBJECT

private slots:
    void reports_data()
    {
        QTest::addColumn<Files>("files");        // written into a fresh folder; c.json is loaded
        QTest::addColumn<QString>("faultyFile"); // the file the error must name
        // Counted from 1; 0 where the error belongs to the file as a whole.
        QTest::addColumn<qsizetype>("line");
        QTest::addColumn<QString>("reason"); // a part of the message
        const QByteArray ocd2 = standardDictionary();
        // Taking the line as qsizetype turns the rows' int literals into the column's type, which
        // QTest wants matched exactly.
        const auto row = [](const char *name, Files files, const char *faulty, qsizetype line,
                            const char *reason) {
            QTest::newRow(name) << files << QString::fromLatin1(faulty) << line
                                << QString::fromUtf8(reason);
        };
        row("no configuration", {}, "c.json", 0, "no such file");
        // The slash makes reports create c.json as a folder, to hold x.
        row("a folder, not a file", {{"c.json/x", "{}"}}, "c.json", 0, "not a regular file");
        row("JSON syntax", {{"c.json", "{\n  \"name\": \"x\",\n  oops\n}"}}, "c.json", 3,
            "JSON syntax error at offset");
        row("not an object", {{"c.json", "[]"}}, "c.json", 0, "not a JSON object");
        row("no conversion chain", {{"c.json", R"({ "name": "x" })"}}, "c.json", 0,
            "no \"conversion_chain\"");
        row("unknown dictionary type",
            {{"c.json", R"({ "conversion_chain": [{ "dict": { "type": "xml", "file": "d" } }] })"}},
            "c.json", 0, "unknown dictionary type \"xml\"");
        row("unknown match policy",
            {{"c.json", R"({ "conversion_chain": [{ "dict": { "type": "group",
                "match_policy": "longest", "dicts": [] } }] })"}},
            "c.json", 0, "unknown match_policy \"longest\"");
        row("unknown segmentation",
            {{"c.json", R"({ "segmentation": { "type": "jieba" }, "conversion_chain": [] })"}},
            "c.json", 0, "unsupported segmentation type \"jieba\"");
        row("tofu mark on inline entries",
            {{"c.json", R"({ "conversion_chain": [{ "dict": { "type": "inline",
                "may_output_tofu": true, "entries": { "a": "b" } } }] })"}},
            "c.json", 0, "cannot be marked");
        // The fault lies with the file that names the dictionary, so c.json is reported and d.txt
        // only appears in the reason.
        row("missing dictionary", {{"c.json", kTextChain}}, "c.json", 0,
            "dictionary \"d.txt\" not found");
        row("a line without a tab", {{"c.json", kTextChain}, {"d.txt", "a\tb\n\n# c\nc d\n"}},
            "d.txt", 4, "no tab after the key");
        row("a duplicate key", {{"c.json", kTextChain}, {"d.txt", "a\tb\r\nc\td\r\na\te\r\n"}},
            "d.txt", 3, "duplicate key \"a\" (first on line 1)");
        row("an empty key", {{"c.json", kTextChain}, {"d.txt", "a\tb\n\tc\n"}}, "d.txt", 2,
            "empty key");
        row("invalid UTF-8", {{"c.json", kTextChain}, {"d.txt", "a\tb\nc\t\xc3\x28\n"}}, "d.txt", 2,
            "not valid UTF-8");
        row("a foreign file as .ocd2", {{"c.json", kOcd2Chain}, {"d.ocd2", "a\tb\n"}}, "d.ocd2", 0,
            "not an .ocd2 dictionary");
        // These 19 bytes get past the check that stops the foreign file above, so the reason is
        // another one.
        row(".ocd2 header only", {{"c.json", kOcd2Chain}, {"d.ocd2", ocd2.left(19)}}, "d.ocd2", 0,
            "truncated or foreign");
        row("a reviewed entry without its reason",
            {{"c.json", kReviewedChain}, {"d.txt", "# kept\na\tb\twhy\nc\td\n"}}, "d.txt", 3,
            "no reason after the values");
        // A reason of one space counts as none.
        row("a reviewed entry with an empty reason",
            {{"c.json", kReviewedChain}, {"d.txt", "a\tb\t \n"}}, "d.txt", 1,
            "no reason after the values");
        row("a reviewed duplicate key",
            {{"c.json", kReviewedChain}, {"d.txt", "a\tb\twhy\n\na\tc\twhy not\n"}}, "d.txt", 3,
            "duplicate key \"a\" (first on line 1)");
        row("a lattice without a vocabulary",
            {{"c.json", R"({ "segmentation": { "type": "lattice",
                "dict": { "type": "text", "file": "p.txt" } }, "conversion_chain": [] })"},
             {"p.txt", "a\tb\n"}},
            "c.json", 0, "no \"vocabulary\"");
        row("a vocabulary word without its frequency",
            {{"c.json", kLattice}, {"p.txt", "ab\tc\n"}, {"w.txt", "ab 3 n\nb\n"}}, "w.txt", 2,
            "no frequency after the word");
        row("a vocabulary word twice",
            {{"c.json", kLattice}, {"p.txt", "ab\tc\n"}, {"w.txt", "ab 3\nb 4\nab 5\n"}}, "w.txt",
            3, "duplicate key \"ab\" (first on line 1)");
        row("a negative word cost",
            {{"c.json", R"({ "segmentation": { "type": "lattice", "word_cost": -1,
                "dict": { "type": "text", "file": "p.txt" },
                "vocabulary": { "type": "word_frequencies", "file": "w.txt" } },
                "conversion_chain": [] })"},
             {"p.txt", "ab\tc\n"},
             {"w.txt", "ab 3\n"}},
            "c.json", 0, "\"word_cost\" is not a number of zero or more");
        row("numerals that are not a string",
            {{"c.json", R"({ "segmentation": { "type": "lattice", "numerals": 10,
                "dict": { "type": "text", "file": "p.txt" },
                "vocabulary": { "type": "word_frequencies", "file": "w.txt" } },
                "conversion_chain": [] })"},
             {"p.txt", "ab\tc\n"},
             {"w.txt", "ab 3\n"}},
            "c.json", 0, "\"numerals\" is not a string of characters");
        // The type itself is known, so the reason is not the unknown type one: the refusal depends
        // on where the dictionary stands.
        row("a word list in a conversion chain",
            {{"c.json", R"({ "conversion_chain": [{ "dict": { "type": "word_frequencies",
                "file": "w.txt" } }] })"},
             {"w.txt", "ab 3\n"}},
            "c.json", 0, "only a lattice segmentation's");
        // The cast gives the braced list one type, without which it could not be deduced where
        // qsizetype is wider than int. The cuts need a dictionary of over 1000 bytes, since left()
        // returns the whole of a shorter one and the row would then load.
        for (const qsizetype kept : {40, 200, 1000, int(ocd2.size()) - 1}) {
            QTest::addRow(".ocd2 cut to %lld bytes", static_cast<long long>(kept))
                << Files{{"c.json", kOcd2Chain}, {"d.ocd2", ocd2.left(kept)}}
                << QStringLiteral("d.ocd2") << qsizetype(0) << QStringLiteral(".ocd2");
        }
    }

    void reports()
    {
        QFETCH(Files, files);
        QFETCH(QString, faultyFile);
        QFETCH(qsizetype, line);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir dir(folder.path());
        for (const auto &[name, bytes] : files) {
            QVERIFY(dir.mkpath(QFileInfo(dir.filePath(name)).path()));
            // Declared inside the loop, so its destructor closes and flushes each file before the
            // loader reads it.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        try {
            loadConfigurationFile(dir.filePath(QStringLiteral("c.json")), {});
            // Leaves the function, so a load that succeeds fails the row. Another type of
            // exception is not caught below and cannot pass for a proper report.
            QFAIL("loaded");
        } catch (const ConfigurationError &error) {
            // The whole path is compared, so a loader that resolved links in the folder's path
            // could fail here.
            QCOMPARE(error.fileName(), dir.filePath(faultyFile));
            QCOMPARE(error.line(), line);
            QVERIFY2(error.reason().contains(reason), qPrintable(error.message()));
            QVERIFY2(error.message().startsWith(dir.filePath(faultyFile)),
                     qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestPhraseErrors)
#include "tst_phrase_errors.moc"

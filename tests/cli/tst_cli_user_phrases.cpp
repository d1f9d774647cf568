// --user-phrases: the user's phrase files over a phrase-level conversion win over its own phrases,
// keep their values through every later stage and leave their places unmarked; a missing or
// faulty file is an error that writes nothing, and the built-in dictionaries refuse the option.

#include "CliHarness.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace cliharness;

// Runs the command-line converter on short inputs and compares its output, messages and exit code
// with literal expectations. The phrase files are written first into a temporary folder that is
// new for each test and each data row, and the bare file names in the arguments rely on that
// folder being handed to run(). The table-driven tests get their rows from the slot of the same
// name ending in _data, which Qt Test calls beforehand. A good phrase file must give exit code 0,
// a missing or faulty one 1, and a refused option 2.
class TestCliUserPhrases : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init() can put a new folder in its place.
    std::unique_ptr<QTemporaryDir> m_folder;

    QString path(const QString &name) const { return m_folder->filePath(name); }

private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees the files of another.
    void init()
    {
        // Assigning destroys the previous QTemporaryDir, which removes its folder with everything
        // in it.
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    // Each row's conversion without the file gives `without`; the file makes it `with`.
    void userPhrasesWin_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QByteArray>("phrases");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("without");
        QTest::addColumn<QByteArray>("with");
        // Without the file 干了 becomes 幹了. 头发 is not in the file and must still come out as 頭髮.
        QTest::newRow("the first stage: a phrase's other value")
            << "s2t" << QByteArray("干了\t乾了\n") << QByteArray("头发干了")
            << QByteArray("頭髮幹了") << QByteArray("頭髮乾了");
        // The conversion alone would take 头发 as one phrase. The user's 头 is taken first, which
        // leaves 发 by itself, and that becomes 發 instead of 髮.
        QTest::newRow("segmentation: a shorter key over a longer phrase")
            << "s2t" << QByteArray("头\t頭\n") << QByteArray("头发") << QByteArray("頭髮")
            << QByteArray("頭發");
        // The conversion's own result is the Taiwan word 軟體, so the user's 軟件 must pass the Taiwan
        // stage unchanged.
        QTest::newRow("final through Taiwan words")
            << "s2twp" << QByteArray("软件\t軟件\n") << QByteArray("这个软件")
            << QByteArray("這個軟體") << QByteArray("這個軟件");
        QTest::newRow("final through Hong Kong forms")
            << "s2hk" << QByteArray("台上\t臺上\n") << QByteArray("台上有人")
            << QByteArray("台上有人") << QByteArray("臺上有人");
        // The byte order mark must not hide the # of the first line, the empty line is skipped,
        // and the CR must not end up in the value, or the output would have an extra byte.
        QTest::newRow("comments, CR LF, a byte order mark")
            << "s2t" << QByteArray("\xEF\xBB\xBF# corrections\r\n\r\n干了\t乾了\r\n")
            << QByteArray("干了") << QByteArray("幹了") << QByteArray("乾了");
        QTest::newRow("traditional to simplified")
            << "t2s" << QByteArray("乾淨\t干净\n") << QByteArray("乾淨的") << QByteArray("干净的")
            << QByteArray("干净的");
    }

    void userPhrasesWin()
    {
        QFETCH(QString, config);
        QFETCH(QByteArray, phrases);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, without);
        QFETCH(QByteArray, with);
        writeFile(path("mine.txt"), phrases);
        const Run plain = run({"-c", config}, m_folder->path(), input);
        // Confirms the row's premise: the difference below comes from the phrase file alone.
        QCOMPARE(plain.out, without);
        const Run mine = run({"-c", config, "--user-phrases", "mine.txt"}, m_folder->path(), input);
        QCOMPARE(mine.err, QByteArray());
        QCOMPARE(mine.exitCode, 0);
        QCOMPARE(mine.out, with);
        // In UTF-16 too, which takes the engine's other path.
        const Run wide =
            run({"-c", config, "--user-phrases", "mine.txt", "--encoding", "UTF-16LE"},
                m_folder->path(),
                QByteArray(reinterpret_cast<const char *>(QString::fromUtf8(input).utf16()),
                           QString::fromUtf8(input).size() * 2));
        // size() counts bytes and fromUtf16() wants units of two bytes, so 干了 is 4 bytes and 2
        // units.
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(wide.out.constData()),
                                    wide.out.size() / 2),
                 QString::fromUtf8(with));
    }

    // 干了 is marked without the file (幹了 or 乾了); the user's entry decides it.
    void userPlacesAreNotMarked()
    {
        writeFile(path("mine.txt"), "干了\t乾了\n");
        const Run plain = run({"--ambiguities"}, m_folder->path(), "头发干了，它在台上");
        QVERIFY2(plain.out.contains("\"amb\":{\"t\":\"幹了\""), plain.out.constData());
        const Run mine = run({"--ambiguities", "--user-phrases", "mine.txt"}, m_folder->path(),
                             "头发干了，它在台上");
        QCOMPARE(mine.exitCode, 0);
        // Neither the source nor the converted form may occur in the records, as a mark would show
        // them.
        QVERIFY2(!mine.out.contains("干了") && !mine.out.contains("幹了"), mine.out.constData());
        QVERIFY2(mine.out.contains("\"amb\":{\"t\":\"它\""), mine.out.constData()); // others stay
    }

    void firstFileWins()
    {
        writeFile(path("first.txt"), "头发\t頭發\n");
        // 头发 is in both files and the earlier one decides. 发 is only in the second file, which
        // still counts for it, so 头发。发 gives 頭發。髮.
        writeFile(path("second.txt"), "头发\t頭髮髮\n发\t髮\n");
        const Run both = run({"--user-phrases", "first.txt", "--user-phrases", "second.txt"},
                             m_folder->path(), "头发。发");
        QCOMPARE(both.exitCode, 0);
        QCOMPARE(both.out, QByteArray("頭發。髮"));
    }

    void faultyFileWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("phrases"); // empty: no file at all
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("missing") << QByteArray() << QByteArray("mine.txt: no such file");
        // Comment lines count towards the line number: the faulty line is the third, after the #
        // line.
        QTest::newRow("a line without a tab")
            << QByteArray("干了\t乾了\n# fine\nno tab here\n") << QByteArray("mine.txt:3: ");
        // Within one file a repeated key is an error, while the same key in two files is settled
        // by their order, as in firstFileWins().
        QTest::newRow("a key twice")
            << QByteArray("干了\t乾了\n干了\t幹了\n") << QByteArray("mine.txt:2: duplicate key");
        QTest::newRow("invalid UTF-8") << QByteArray("\xff\t乾\n") << QByteArray("mine.txt:1: ");
    }

    void faultyFileWritesNothing()
    {
        QFETCH(QByteArray, phrases);
        QFETCH(QByteArray, said);
        // With no file written, nothing from an earlier row can stand in for it, because init()
        // made a new folder.
        if (!phrases.isEmpty())
            writeFile(path("mine.txt"), phrases);
        // The output file exists beforehand, so truncating or replacing it would show.
        writeFile(path("out.txt"), "kept\n");
        const Run failed =
            run({"--user-phrases", "mine.txt", "-o", "out.txt"}, m_folder->path(), "干了\n");
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.startsWith("morvelle-convert: ") && failed.err.contains(said),
                 failed.err.constData());
        QCOMPARE(readFile(path("out.txt")), QByteArray("kept\n"));
        // Finds a leftover whose name contains "out", such as a partly written file beside the
        // real one.
        QCOMPARE(entries(m_folder->path()).filter(QStringLiteral("out")), QStringList{"out.txt"});
    }

    void builtInDictionariesRefuseTheOption_data()
    {
        QTest::addColumn<QString>("config");
        QTest::newRow("jf") << "jf";
        QTest::newRow("fj") << "fj";
    }

    void builtInDictionariesRefuseTheOption()
    {
        QFETCH(QString, config);
        // The phrase file is valid, so the refusal can only come from the conversion chosen.
        writeFile(path("mine.txt"), "干了\t乾了\n");
        const Run refused =
            run({"-c", config, "--user-phrases", "mine.txt"}, m_folder->path(), "干了\n");
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains("--user-phrases needs a phrase-level conversion"),
                 refused.err.constData());
        QCOMPARE(refused.out, QByteArray());
    }
};

QTEST_MAIN(TestCliUserPhrases)
#include "tst_cli_user_phrases.moc"

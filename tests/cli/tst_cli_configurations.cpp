// How -c finds a configuration (an existing file, a listed name, then each --path folder), where
// --path finds dictionaries, and what the converter says when the search ends at nothing, at a
// folder or at a FIFO: exit 1 and one line that names it, nothing written, nothing waited for.

#include "CliHarness.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace cliharness;

namespace
{

// A configuration of one dictionary, and a text dictionary that marks where it was used.
QByteArray configurationOf(const QByteArray &dictionary)
{
    // The raw string is closed and reopened around the name, which goes in without JSON escaping,
    // so a dictionary name here must hold no quote or backslash.
    return R"({"conversion_chain": [{"dict": {"type": "text", "file": ")" + dictionary + R"("}}]})";
}

// The small fixture dictionaries map only the first character, so 发 passes through and the first
// letter of the output tells which dictionary was read: H发, T发 or C发.
const QByteArray kInput = "头发\n";
// Both characters are converted, which no fixture dictionary does, so this output proves that the
// built-in configuration ran.
const QByteArray kBuiltIn = "頭髮\n"; // s2t's

// One thing to create before a run. The rows list them and make() works through them in order.
struct Fixture {
    QByteArray name;    // under the test's folder; a trailing '/' makes a folder
    QByteArray content; // "fifo" makes a FIFO
};

} // namespace

class TestCliConfigurations : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole test object. It is handed to run() as the folder to work in,
    // which is why the rows use relative names, and cleanup() empties it between rows.
    QTemporaryDir m_folder;

    QString path(const QByteArray &name) const
    {
        return m_folder.filePath(QString::fromUtf8(name));
    }

    // Decides by the name first, then by the content: a trailing slash wins, the content "fifo"
    // comes next, and the rest become ordinary files.
    void make(const QList<Fixture> &fixtures) const
    {
        for (const Fixture &fixture : fixtures) {
            if (fixture.name.endsWith('/')) {
                // mkpath() creates the parents as well, so "there/mine.json/" gives both the
                // folder there and a folder named mine.json in it.
                QDir().mkpath(path(fixture.name));
            } else if (fixture.content == "fifo") {
                // Unlike the file branch, this one creates no parent, so a FIFO in a subfolder
                // needs that folder earlier in the list.
                QVERIFY(::mkfifo(QFile::encodeName(path(fixture.name)).constData(), 0600) == 0);
            } else {
                // The parent is made on demand, so "there/there.txt" needs no "there/" entry
                // before it. A folder that already exists is no error to mkpath().
                QDir().mkpath(QFileInfo(path(fixture.name)).path());
                writeFile(path(fixture.name), fixture.content);
            }
        }
    }

private slots:
    void init() { QVERIFY(m_folder.isValid()); }
    // Qt Test calls this after each data row. Without it a file such as s2t.json would stay behind
    // and be found by the next row's search.
    void cleanup()
    {
        QDir(m_folder.path()).removeRecursively();
        // The step above removes the folder itself too, so it is made again under the same path
        // for init() and the next row.
        QDir().mkpath(m_folder.path());
    }

    // A row gives the files to create, the command line and the exact output. The column types
    // must match those named in QFETCH.
    void configurationIsFoundInOrder_data()
    {
        QTest::addColumn<QList<Fixture>>("fixtures");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("expected");
        // H marks the dictionary in the folder of the run and T the one in the subfolder, so an
        // expected text also names the place where the dictionary was found.
        const Fixture here{"here.txt", "头\tH\n"};
        const Fixture there{"there/there.txt", "头\tT\n"};

        QTest::newRow("a file of the value's name comes before the listed name")
            << QList<Fixture>{{"s2t.json", configurationOf("here.txt")}, here}
            << QStringList{"-c", "s2t.json"} << QByteArray("H发\n");
        // The value is tried as it stands: s2t.json in the current folder does not answer to
        // "s2t", so the search goes on to the listed name.
        QTest::newRow("a bare listed name is the listed one beside NAME.json")
            << QList<Fixture>{{"s2t.json", configurationOf("here.txt")}, here}
            << QStringList{"-c", "s2t"} << kBuiltIn;
        QTest::newRow("a file of exactly the bare name is that file")
            << QList<Fixture>{{"s2t", configurationOf("here.txt")}, here}
            << QStringList{"-c", "s2t"} << QByteArray("H发\n");
        // A folder does not count as a file here because a listed name can still answer. With a
        // value that is not listed, as "conf" in the failing rows below, the folder is reported
        // instead.
        QTest::newRow("a folder of the listed name is passed over")
            << QList<Fixture>{{"s2t/", {}}} << QStringList{"-c", "s2t"} << kBuiltIn;
        QTest::newRow("the listed name before --path")
            << QList<Fixture>{{"there/s2t.json", configurationOf("there.txt")}, there}
            << QStringList{"--path", "there", "-c", "s2t"} << kBuiltIn;
        // "mine" is neither a file in the current folder nor a listed name, so the search reaches
        // the --path folder, where .json is added.
        QTest::newRow("NAME.json in a --path folder")
            << QList<Fixture>{{"there/mine.json", configurationOf("there.txt")}, there}
            << QStringList{"--path", "there", "-c", "mine"} << QByteArray("T发\n");
        // The file that is not JSON is a tripwire: if it were chosen, the run would fail instead
        // of printing T发.
        QTest::newRow("NAME before NAME.json in a --path folder")
            << QList<Fixture>{{"there/mine", configurationOf("there.txt")},
                              {"there/mine.json", "not JSON"},
                              there}
            << QStringList{"--path", "there", "-c", "mine"} << QByteArray("T发\n");
        // The first folder is empty and is passed over, the second answers, and the third would
        // break the run if it were read. Both spellings, "--path second" and "--path=second", have
        // to keep one common order.
        QTest::newRow("the --path folders in order")
            << QList<Fixture>{{"first/", {}},
                              {"second/mine.json", configurationOf("there.txt")},
                              {"third/mine.json", "not JSON"},
                              {"second/there.txt", "头\tT\n"}}
            << QStringList{"--path", "first", "--path=second", "--path", "third", "-c", "mine"}
            << QByteArray("T发\n");
        // The configuration's folder first, then --path, then the current folder.
        QTest::newRow("a dictionary beside the configuration before --path")
            << QList<Fixture>{{"conf/c.json", configurationOf("d.txt")},
                              {"conf/d.txt", "头\tC\n"},
                              {"there/d.txt", "头\tT\n"},
                              {"d.txt", "头\tH\n"}}
            << QStringList{"--path", "there", "-c", "conf/c.json"} << QByteArray("C发\n");
        // The same files as above without conf/d.txt: T rather than H shows that --path is asked
        // before the current folder.
        QTest::newRow("a dictionary in --path before the current folder")
            << QList<Fixture>{{"conf/c.json", configurationOf("d.txt")},
                              {"there/d.txt", "头\tT\n"},
                              {"d.txt", "头\tH\n"}}
            << QStringList{"--path", "there", "-c", "conf/c.json"} << QByteArray("T发\n");
    }

    void configurationIsFoundInOrder()
    {
        QFETCH(QList<Fixture>, fixtures);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, expected);
        make(fixtures);
        const Run result = run(arguments, m_folder.path(), kInput);
        // The error text is compared before the exit code, so that a failing row shows the
        // converter's own message.
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected);
    }

    // The messages are given without their final line feed, which the test function adds.
    void searchThatEndsAtNothingFails_data()
    {
        QTest::addColumn<QList<Fixture>>("fixtures");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        // Compared literally, order included, so a change to the converter's list of names must be
        // repeated here.
        const QByteArray names = " (use jf, fj, s2t, t2s, s2tw, tw2s, s2twp, tw2sp, s2tw+, s2twp+, "
                                 "s2hk, hk2s, s2hkp, hk2sp, t2tw, tw2t, t2hk, hk2t, t2jp, jp2t, "
                                 "or a configuration file)";
        QTest::newRow("an unknown name")
            << QList<Fixture>{} << QStringList{"-c", "s2xx"}
            << "morvelle-convert: unknown configuration 's2xx'" + names;
        // An empty value is still looked up as a name and quoted as '', and does not fall back to
        // the default configuration.
        QTest::newRow("an empty name") << QList<Fixture>{} << QStringList{"-c", ""}
                                       << "morvelle-convert: unknown configuration ''" + names;
        // The file exists, but no --path names its folder. Its dictionary is not created, since
        // the search must end before that matters.
        QTest::newRow("a name only in a folder that is not searched")
            << QList<Fixture>{{"there/mine.json", configurationOf("d.txt")}}
            << QStringList{"-c", "mine"}
            << "morvelle-convert: unknown configuration 'mine'" + names;
        QTest::newRow("a folder") << QList<Fixture>{{"conf/", {}}} << QStringList{"-c", "conf"}
                                  << QByteArray("morvelle-convert: 'conf' is not a regular file");
        // Opening a FIFO for reading blocks until something opens it for writing, and nothing does
        // here, so the run can end only if the kind of file is checked first.
        QTest::newRow("a FIFO") << QList<Fixture>{{"c.json", "fifo"}} << QStringList{"-c", "c.json"}
                                << QByteArray("morvelle-convert: 'c.json' is not a regular file");
        QTest::newRow("a folder in --path")
            << QList<Fixture>{{"there/mine.json/", {}}}
            << QStringList{"--path", "there", "-c", "mine"}
            << QByteArray("morvelle-convert: 'there/mine.json' is not a regular file");
        // The message gives the dictionary twice, as the configuration writes it and, in
        // parentheses, as the path where it was found. Here the two are the same.
        QTest::newRow("a dictionary that is a folder")
            << QList<Fixture>{{"c.json", configurationOf("d.txt")}, {"d.txt/", {}}}
            << QStringList{"-c", "c.json"}
            << QByteArray("morvelle-convert: c.json: dictionary \"d.txt\" is not a regular file "
                          "(d.txt)");
        QTest::newRow("a dictionary that is a FIFO")
            << QList<Fixture>{{"c.json", configurationOf("d.txt")}, {"d.txt", "fifo"}}
            << QStringList{"-c", "c.json"}
            << QByteArray("morvelle-convert: c.json: dictionary \"d.txt\" is not a regular file "
                          "(d.txt)");
        // Printed raw, ESC would reach the terminal and the line feed would fake a second line.
        QTest::newRow("control characters in the name")
            << QList<Fixture>{} << QStringList{"-c", "a\x1b[31mred\nb\x7f"}
            << "morvelle-convert: unknown configuration 'a\\x1B[31mred\\x0Ab\\x7F'" + names;
        QTest::newRow("control characters in a dictionary's key")
            << QList<Fixture>{{"c.json", configurationOf("d.txt")},
                              {"d.txt", "a\x1b[2Jb\tx\na\x1b[2Jb\ty\n"}}
            << QStringList{"-c", "c.json"}
            << QByteArray("morvelle-convert: d.txt:2: duplicate key \"a\\x1B[2Jb\" (first on line "
                          "1)");
    }

    void searchThatEndsAtNothingFails()
    {
        QFETCH(QList<Fixture>, fixtures);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        make(fixtures);
        // The target exists beforehand, so that truncating it or replacing it would show as well
        // as writing to it.
        writeFile(path("out.txt"), "kept\n");
        // The -o option is added here for each row, so the rows hold only what makes the search
        // fail.
        const Run result = run(arguments + QStringList{"-o", "out.txt"}, m_folder.path(), kInput);
        // An exact comparison with one line feed added also rules out a second line of output.
        QCOMPARE(result.err, message + '\n');
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(readFile(path("out.txt")), QByteArray("kept\n"));
    }
};

// Makes a main() with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestCliConfigurations)
#include "tst_cli_configurations.moc"

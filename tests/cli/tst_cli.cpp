/*
 * Tests the command-line converter from the outside: a test puts files into one temporary folder,
 * runs the program there and compares its exit status, its messages and the files left behind.
 * Runs go through the harness, through bash where redirections or raw bytes matter, or through a
 * QProcess of the test's own; two tests call runCli() in this process to choose the block size.
 * The expected status is 0 for success, 1 for a failure at work and 2 for a usage error. The
 * folder is emptied after each row, so a listing of it can be compared whole.
 */
#include "CliHarness.h"
#include "RunCli.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace cliharness;

namespace
{

// Each text is the other's conversion, so the tables use the pair in both directions. They also
// carry what must pass unchanged: CR LF beside a plain LF, a tab, a control character, ASCII and
// 中文, which is the same in both.
const QByteArray kSimplified = "汉字 简体\r\n书\t中文 abc\x01\n";
const QByteArray kTraditional = "漢字 簡體\r\n書\t中文 abc\x01\n";
const QByteArray kPrecious = "an existing file that must survive\n";

// QStringEncoder writes no byte order mark unless asked to, so a UTF-16LE text starts with its
// first character. Qt needs ICU for the names outside Unicode, such as GBK and Big5.
QByteArray encoded(const QByteArray &utf8, const char *encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(QString::fromUtf8(utf8));
}

// umask() tells the old mask only by setting a new one, so the old one is put back at once. The
// mask belongs to the whole process: no other thread may create files in between.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// File names as bytes, for names that are not UTF-8 (QFile would change them).
QByteArray readFileNamed(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    // The failure becomes the content, so the comparison that follows shows which path could not
    // be read.
    if (fd < 0)
        return "<cannot read " + path + '>';
    // A single read of at most 64 KiB, enough for the short texts here; a longer file would come
    // back cut.
    QByteArray bytes(1 << 16, '\0');
    const ssize_t count = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    // read() gives -1 on an error, which becomes an empty result instead of a negative length.
    return bytes.first(qMax<qsizetype>(count, 0));
}

// Every name in the folder as bytes, sorted.
QByteArrayList namesIn(const QByteArray &folder)
{
    QByteArrayList names;
    // A folder that cannot be opened gives an empty list.
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    // readdir() promises no order. The names sort by their bytes, so expected lists must be
    // written in that order too.
    std::sort(names.begin(), names.end());
    return names;
}

// Does not report a failure itself; the test's later comparison of the content or the names shows
// it.
void writeFileNamed(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)::write(fd, bytes.constData(), size_t(bytes.size()));
        ::close(fd);
    }
}

// A run that would write without end stops at a mebibyte instead of filling the disk.
void limitFileSize()
{
    // The hard limit is lowered with the soft one, and limits outlive exec, so this also holds for
    // the converter that bash starts.
    const struct rlimit limit = {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace

// Qt Test calls init() before and cleanup() after each row of each test, and takes the rows of a
// test from the slot of the same name ending in _data. All tests share the one folder, so a test
// may count on finding it empty.
class TestCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    QString path(const QString &name) const { return m_folder.filePath(name); }

private slots:
    void init() { QVERIFY(m_folder.isValid()); }
    void cleanup()
    {
        // Names are removed as bytes, because some tests make names that are not UTF-8. unlink()
        // takes a link and not its target, and does not remove folders: a test that makes a folder
        // has to remove it.
        const QByteArray folder = QFile::encodeName(m_folder.path()) + '/';
        for (const QByteArray &name : namesIn(folder))
            ::unlink((folder + name).constData());
    }

    void convertsStandardInputToStandardOutput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        // Without -c the conversion is s2t. For these texts jf gives the same as s2t, and fj the
        // same as t2s.
        QTest::newRow("s2t by default") << QStringList{} << kSimplified << kTraditional;
        QTest::newRow("-c s2t") << QStringList{"-c", "s2t"} << kSimplified << kTraditional;
        QTest::newRow("-c jf") << QStringList{"-c", "jf"} << kSimplified << kTraditional;
        QTest::newRow("-c t2s") << QStringList{"-c", "t2s"} << kTraditional << kSimplified;
        QTest::newRow("--config fj")
            << QStringList{"--config", "fj"} << kTraditional << kSimplified;
        QTest::newRow("- is standard input") << QStringList{"-"} << kSimplified << kTraditional;
        QTest::newRow("empty input") << QStringList{} << QByteArray() << QByteArray();
        // The output must not gain a line break that the input lacks.
        QTest::newRow("no final line break")
            << QStringList{} << QByteArray("汉") << QByteArray("漢");
        // GBK holds both the simplified and the traditional forms, so one encoding serves both
        // sides.
        QTest::newRow("GBK both ways")
            << QStringList{"--encoding", "GBK"} << encoded(kSimplified, "GBK")
            << encoded(kTraditional, "GBK");
        // The output encoding is given in lower case: names are matched without regard to case.
        QTest::newRow("UTF-16LE in, GB18030 out")
            << QStringList{"--input-encoding", "UTF-16LE", "--output-encoding", "gb18030"}
            << encoded(kSimplified, "UTF-16LE") << encoded(kTraditional, "GB18030");
        // Only the input encoding is given, and the output stays UTF-8 instead of following it.
        QTest::newRow("Big5 in, t2s, UTF-8 out")
            << QStringList{"-c", "t2s", "--input-encoding", "Big5"} << encoded(kTraditional, "Big5")
            << kSimplified;
        QTest::newRow("UTF-8 byte order mark kept")
            << QStringList{} << QByteArray("\xEF\xBB\xBF汉") << QByteArray("\xEF\xBB\xBF漢");
        // FE FF is the mark in big-endian order; 6C 49 is U+6C49 (汉) and 6F 22 is U+6F22 (漢).
        QTest::newRow("UTF-16BE byte order mark kept")
            << QStringList{"--encoding", "UTF-16BE"} << QByteArray("\xFE\xFF\x6C\x49", 4)
            << QByteArray("\xFE\xFF\x6F\x22", 4);
    }

    void convertsStandardInputToStandardOutput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);

        const Run result = run(arguments, m_folder.path(), input);
        // The first mismatch ends the test, so comparing the messages first shows why a run failed
        // and not just its status.
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected);
    }

    void readsEveryInputInOrder()
    {
        writeFile(path("a.txt"), "汉\n");
        writeFile(path("b.txt"), "书\n");
        // Six inputs in every spelling: a bare name, -i with a separate value, - for standard
        // input, --input=, and -i with the value attached, with and without "=". The files come up
        // more than once and must be read again each time. In order they hold 书 汉 体 汉 书 汉, which
        // is the expected output before conversion.
        const Run result =
            run({"b.txt", "-i", "a.txt", "-", "--input=a.txt", "-ib.txt", "-i=a.txt"},
                m_folder.path(), "体\n");
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("書\n漢\n體\n漢\n書\n漢\n"));
    }

    void outputFileIsCreatedWithTheUsualPermissions()
    {
        writeFile(path("in.txt"), kSimplified);
        const Run result = run({"-i", "in.txt", "-o", "out.txt"}, m_folder.path());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(readFile(path("out.txt")), kTraditional);
        // With the common umask 022 this is 0644. A temporary file is usually made with mode 0600,
        // so a result that kept such a mode would fail here.
        QCOMPARE(mode_t(statusOf(path("out.txt")).st_mode & 07777), mode_t(0666 & ~currentUmask()));
        QCOMPARE(entries(m_folder.path()), QStringList({"in.txt", "out.txt"}));
    }

    void outputFileReplacesAnOldOneAndKeepsItsMode()
    {
        writeFile(path("in.txt"), kSimplified);
        // The old file gets mode 0604, which is neither the 0600 usual for temporary files nor the
        // 0644 of a new file under umask 022, so a mode that was not carried over shows.
        writeFile(path("out.txt"), kPrecious);
        ::chmod(QFile::encodeName(path("out.txt")).constData(), 0604);
        QCOMPARE(run({"in.txt", "-o", "out.txt"}, m_folder.path()).exitCode, 0);
        QCOMPARE(readFile(path("out.txt")), kTraditional);
        QCOMPARE(mode_t(statusOf(path("out.txt")).st_mode & 07777), mode_t(0604));
    }

    void inPlaceConvertsEveryFileAndKeepsItsMode()
    {
        writeFile(path("a.txt"), kSimplified);
        // The second file is a single character without a line break, so the two files differ in
        // length and content and a mix-up between them would show.
        writeFile(path("b.txt"), "书");
        ::chmod(QFile::encodeName(path("a.txt")).constData(), 0640);
        const Run result = run({"--in-place", "a.txt", "b.txt"}, m_folder.path());
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(readFile(path("a.txt")), kTraditional);
        QCOMPARE(readFile(path("b.txt")), QByteArray("書"));
        QCOMPARE(mode_t(statusOf(path("a.txt")).st_mode & 07777), mode_t(0640));
        // The listing also proves that converting in place left no helper file behind.
        QCOMPARE(entries(m_folder.path()), QStringList({"a.txt", "b.txt"}));
    }

    void inPlaceFailureLeavesThatFileAndConvertsTheOthers()
    {
        writeFile(path("first.txt"), kSimplified);
        // 汉 takes bytes 0 to 2, so the bad byte FF is at offset 3. A character that could be
        // converted comes before it, so writing as it goes would already have changed the file.
        writeFile(path("broken.txt"), "汉\xFF字");
        writeFile(path("last.txt"), kSimplified);
        // The two failures stand between good files: the run must go on after each of them, report
        // them in the order of the arguments, and still exit with 1 although other files were
        // converted.
        const Run result = run({"--in-place", "first.txt", "broken.txt", "missing.txt", "last.txt"},
                               m_folder.path());
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("morvelle-convert: cannot convert 'broken.txt': invalid "
                                        "UTF-8 input at byte offset 3 (byte FF)\n"
                                        "morvelle-convert: cannot open 'missing.txt': No such file "
                                        "or directory\n"));
        QCOMPARE(readFile(path("first.txt")), kTraditional);
        QCOMPARE(readFile(path("broken.txt")), QByteArray("汉\xFF字"));
        QCOMPARE(readFile(path("last.txt")), kTraditional);
        QCOMPARE(entries(m_folder.path()), QStringList({"broken.txt", "first.txt", "last.txt"}));
    }

    // The block size is small here, so blocks end inside characters and inside the BOM.
    void blockBoundariesInsideCharactersChangeNothing_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray bom = "\xEF\xBB\xBF";
        // 𠀀 is U+20000, past the 16-bit range: four bytes in UTF-8 and in GB18030, a surrogate
        // pair in UTF-16. The conversion leaves it as it is, so only a bad cut could change it.
        QTest::newRow("UTF-8") << "UTF-8" << bom + kSimplified + "𠀀" << bom + kTraditional + "𠀀";
        QTest::newRow("GB18030") << "GB18030" << encoded(bom + kSimplified + "𠀀", "GB18030")
                                 << encoded(bom + kTraditional + "𠀀", "GB18030");
        QTest::newRow("UTF-16BE") << "UTF-16BE" << encoded(kSimplified + "𠀀", "UTF-16BE")
                                  << encoded(kTraditional + "𠀀", "UTF-16BE");
    }

    void blockBoundariesInsideCharactersChangeNothing()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        writeFile(path("in.txt"), input);
        // Sizes that do not divide a character's width move the cut through it: with blocks of 5
        // and characters of 3 bytes, the cuts at 5, 10 and 15 fall 2, 1 and 0 bytes into a
        // character. Size 1 cuts everywhere.
        for (const qsizetype blockSize : {1, 2, 3, 4, 5, 7}) {
            // runCli() runs in this process, whose working folder is not the test's, so the paths
            // are full ones. The first argument stands for the program's name.
            const QStringList arguments = {"morvelle-convert", "--encoding", encoding,
                                           path("in.txt"),     "-o",         path("out.txt")};
            QCOMPARE(morvelle::cli::runCli(arguments, {}, {blockSize}), 0);
            QCOMPARE(readFile(path("out.txt")), expected);
        }
    }

    void errorOffsetDoesNotDependOnTheBlockSize()
    {
        // 汉字 fills bytes 0 to 5. E6 announces three bytes but the input ends after two, so the
        // error is at offset 6 with the bytes E6 B1, and can be known only at the end of the
        // input.
        writeFile(path("in.txt"), "汉字\xE6\xB1");
        // The small blocks end before the broken character, while 1 << 16 takes the whole input at
        // once. The offset must count from the start of the input, not of the block.
        for (const qsizetype blockSize : {1, 2, 4, 1 << 16}) {
            QTemporaryFile errors;
            // The file must be open before handle() gives a descriptor, which runCli() then gets
            // as the stream for its messages.
            QVERIFY(errors.open());
            const morvelle::cli::CliStreams streams{STDIN_FILENO, STDOUT_FILENO,
                                                    int(errors.handle())};
            const QStringList arguments = {"morvelle-convert", path("in.txt"), "-o",
                                           path("out.txt")};
            QCOMPARE(morvelle::cli::runCli(arguments, streams, {blockSize}), 1);
            QCOMPARE(readFile(errors.fileName()),
                     QByteArray("morvelle-convert: cannot convert '") +
                         QFile::encodeName(path("in.txt")) +
                         "': invalid UTF-8 input at byte offset 6 (bytes E6 B1)\n");
            // 汉字 could be converted before the error came up, yet no output file may appear.
            QVERIFY(!QFile::exists(path("out.txt")));
        }
    }

    // Every failure: the right status, a message naming the file and why, and the existing
    // output exactly as it was, with no temporary file left beside it.
    void failureLeavesTheOutputAsItWas_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");

        QTest::newRow("missing input")
            << QStringList{"-i", "missing.txt", "-o", "out.txt"} << kSimplified << 1
            << QByteArray("morvelle-convert: cannot open 'missing.txt': No such file or "
                          "directory\n");
        // By the time the second input fails, the first may be converted already, and even so the
        // old output must stay.
        QTest::newRow("a good input, then a missing one")
            << QStringList{"good.txt", "missing.txt", "-o", "out.txt"} << QByteArray() << 1
            << QByteArray("morvelle-convert: cannot open 'missing.txt': No such file or "
                          "directory\n");
        // The offset counts within the input that failed: abc puts the error at 3, whatever
        // good.txt held. C0 cannot start a character in UTF-8, so it is shown alone, without the
        // AF.
        QTest::newRow("invalid UTF-8")
            << QStringList{"good.txt", "-", "-o", "out.txt"} << QByteArray("abc\xC0\xAF") << 1
            << QByteArray("morvelle-convert: cannot convert standard input: invalid UTF-8 input "
                          "at byte offset 3 (byte C0)\n");
        // C4 E3 is a whole character. 81 opens a two-byte one, but a space (20) cannot be its
        // second byte, so both bytes are shown, at offset 2.
        QTest::newRow("invalid GBK")
            << QStringList{"--encoding", "GBK", "-o", "out.txt"} << QByteArray("\xC4\xE3\x81 ") << 1
            << QByteArray("morvelle-convert: cannot convert standard input: invalid GBK input at "
                          "byte offset 2 (bytes 81 20)\n");
        // The first character is CE D2 in GB18030. CE would start a two-byte character in UTF-8,
        // but D2 cannot continue it, so the error comes at offset 0, and the message adds the
        // encoding that fits.
        QTest::newRow("GB18030 read as UTF-8")
            << QStringList{"-o", "out.txt"} << encoded("我们的学习和工作都很好。", "GB18030") << 1
            << QByteArray("morvelle-convert: cannot convert standard input: invalid UTF-8 input "
                          "at byte offset 0 (byte CE); it reads as GB18030: try --input-encoding "
                          "GB18030\n");
        // Big5 holds 書 but not the 书 that t2s makes of it. The message names both, since the user
        // finds only the first in the input, and the offset is that of the input.
        QTest::newRow("character Big5 cannot hold")
            << QStringList{"-c", "t2s", "--output-encoding", "Big5", "-o", "out.txt"}
            << QByteArray("abc書") << 1
            << QByteArray("morvelle-convert: cannot convert standard input: character 书 (U+4E66), "
                          "converted from 書 (U+66F8) at byte offset 3, cannot be written as "
                          "Big5\n");
        // Big5 holds the Taiwan standard's characters: the message says which to try.
        QTest::newRow("character of s2t Big5 cannot hold")
            << QStringList{"--output-encoding", "Big5", "-o", "out.txt"} << QByteArray("行为准则\n")
            << 1
            << QByteArray("morvelle-convert: cannot convert standard input: character 爲 (U+7232), "
                          "converted from 为 (U+4E3A) at byte offset 3, cannot be written as "
                          "Big5; the Taiwan standard gives 為 (U+70BA), which Big5 holds: try -c "
                          "s2tw\n");
        // ED A0 80 would be the surrogate U+D800, which UTF-8 does not allow. Here the whole
        // sequence is shown, unlike the lone C0 above.
        QTest::newRow("invalid sequence shown")
            << QStringList{"-o", "out.txt"} << QByteArray("abc\xED\xA0\x80z") << 1
            << QByteArray("morvelle-convert: cannot convert standard input: invalid UTF-8 input "
                          "at byte offset 3 (bytes ED A0 80)\n");
        // A folder can be opened for reading and fails only when read, so the message says "read"
        // and not "open".
        QTest::newRow("input is a folder")
            << QStringList{"folder", "-o", "out.txt"} << QByteArray() << 1
            << QByteArray("morvelle-convert: cannot read 'folder': Is a directory\n");
        // A mistake in the arguments, so the status is 2 and the hint about --help follows. The
        // good input named first does not change that.
        QTest::newRow("output is an input")
            << QStringList{"-o", "out.txt", "good.txt", "out.txt"} << QByteArray() << 2
            << QByteArray("morvelle-convert: 'out.txt' is both input and output (use "
                          "--in-place)\nTry 'morvelle-convert --help'.\n");
        // The names differ, so comparing names would not find that both are one file.
        QTest::newRow("output is an input through a link")
            << QStringList{"-o", "out.txt", "link.txt"} << QByteArray() << 2
            << QByteArray("morvelle-convert: 'out.txt' is both input and output (use "
                          "--in-place)\nTry 'morvelle-convert --help'.\n");
    }

    void failureLeavesTheOutputAsItWas()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);

        // Every row gets the same files, whichever of them it uses.
        writeFile(path("good.txt"), kSimplified);
        writeFile(path("out.txt"), kPrecious);
        QVERIFY(QDir(m_folder.path()).mkdir("folder"));
        // The link's target is relative, so it is looked up from the folder that holds the link.
        QVERIFY(QFile::link("out.txt", path("link.txt")));
        // Taken after all the set-up, so that the later comparison covers the folder and the link
        // as well.
        const QStringList before = entries(m_folder.path());

        const Run result = run(arguments, m_folder.path(), input);
        QCOMPARE(result.err, message);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(readFile(path("out.txt")), kPrecious);
        QCOMPARE(entries(m_folder.path()), before);
        // cleanup() cannot remove a folder, and the mkdir() of the next row would fail on one that
        // is still there.
        QDir(path("folder")).removeRecursively();
    }

    void outputThatIsStandardInputIsRefused()
    {
        writeFile(path("out.txt"), kPrecious);
        QProcess process;
        // Standard input has no name the program could compare with "out.txt"; that both are one
        // file can be told only from the open descriptor.
        process.setStandardInputFile(path("out.txt"));
        start(process, {"-o", "out.txt"}, m_folder.path());
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(readFile(path("out.txt")), kPrecious);
    }

    // Reading what it writes would convert its own output until the disk is full.
    void standardOutputThatIsAnInputIsRefused_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QByteArray>("redirections");
        QTest::addColumn<QByteArray>("message");

        QTest::newRow("a file appended to itself")
            << QByteArrayList{"f.txt"} << QByteArray(">>f.txt")
            << QByteArray("morvelle-convert: 'f.txt': input file is output file\n");
        // g.txt comes first and is good, but its conversion must not reach f.txt either: the
        // refusal has to come before anything is written.
        QTest::newRow("standard input appended to itself, among other inputs")
            << QByteArrayList{"g.txt", "-"} << QByteArray("<f.txt >>f.txt")
            << QByteArray("morvelle-convert: standard input: input file is output file\n");
    }

    void standardOutputThatIsAnInputIsRefused()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, redirections);
        QFETCH(QByteArray, message);
        writeFile(path("f.txt"), kSimplified);
        writeFile(path("g.txt"), kSimplified);

        const Run result = runInShell(arguments, redirections, m_folder.path(), {}, limitFileSize);
        // The status here is 1, unlike the 2 for an -o that names an input.
        QCOMPARE(result.err, message);
        QCOMPARE(result.exitCode, 1);
        // Unchanged means that nothing was appended: even one converted line would make the file
        // longer.
        QCOMPARE(readFile(path("f.txt")), kSimplified);
        QCOMPARE(entries(m_folder.path()), QStringList({"f.txt", "g.txt"}));
    }

    // A device is no file whose text could come back: /dev/null may be both.
    void deviceMayBeBothInputAndOutput()
    {
        // /dev/null is a named input, standard input and standard output all at once, and the run
        // must still succeed.
        const Run result = runInShell({"/dev/null", "-"}, "</dev/null >/dev/null", m_folder.path());
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
    }

    // A closed standard input must not be taken for an empty one, nor give its number to a file.
    void closedStandardInputIsAnError_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        // open() gives the lowest free number, which is 0 once standard input is closed. In the
        // second row a.txt could get it, and "-" would then read that file instead of failing.
        QTest::newRow("the only input, into -o") << QByteArrayList{"-o", "new.txt"};
        QTest::newRow("after a file") << QByteArrayList{"a.txt", "-"};
    }

    void closedStandardInputIsAnError()
    {
        QFETCH(QByteArrayList, arguments);
        writeFile(path("a.txt"), kSimplified);
        const Run result = runInShell(arguments, "<&-", m_folder.path());
        QCOMPARE(result.err, QByteArray("morvelle-convert: cannot read standard input: Bad file "
                                        "descriptor\n"));
        QCOMPARE(result.exitCode, 1);
        // In the second row a.txt could have been converted first, yet nothing may be written
        // before the run fails.
        QCOMPARE(result.out, QByteArray());
        // new.txt must not be created, not even empty.
        QCOMPARE(entries(m_folder.path()), QStringList{"a.txt"});
    }

    // File names are bytes: one that is not UTF-8 is used as it is and shown with the byte
    // escaped.
    void fileNamesThatAreNotUtf8AreKept_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        // After the run the file `written` must hold `expected`, and `names` is all that the
        // folder may contain.
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArrayList>("names");

        // The x after \xFF ends the escape, being no hexadecimal digit; a letter such as a or b
        // there would be read as part of it.
        QTest::newRow("-o writes that name")
            << QByteArrayList{"-o", "o\xFFx"} << kSimplified << 0 << QByteArray()
            << QByteArray("o\xFFx") << kTraditional << QByteArrayList{"i\xFFx", "o\xFFx"};
        QTest::newRow("--in-place finds that name")
            << QByteArrayList{"--in-place", "i\xFFx"} << QByteArray() << 0 << QByteArray()
            << QByteArray("i\xFFx") << kTraditional << QByteArrayList{"i\xFFx"};
        // The name is not in the folder, so the run fails and the file that is there must stay
        // unconverted. E6 B1 is a character cut short, so both of its bytes are escaped too.
        QTest::newRow("a message escapes the byte")
            << QByteArrayList{"m\xFFx\xE6\xB1"} << QByteArray() << 1
            << QByteArray("morvelle-convert: cannot open 'm\\xFFx\\xE6\\xB1': No such file or "
                          "directory\n")
            << QByteArray("i\xFFx") << kSimplified << QByteArrayList{"i\xFFx"};
    }

    void fileNamesThatAreNotUtf8AreKept()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArrayList, names);
        const QByteArray folder = QFile::encodeName(m_folder.path()) + '/';
        // The name goes through the POSIX calls, and the arguments through bash, because a QString
        // cannot carry the byte FF.
        writeFileNamed(folder + "i\xFFx", kSimplified);

        const Run result = runInShell(arguments, {}, m_folder.path(), input);
        QCOMPARE(result.err, message);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(readFileNamed(folder + written), expected);
        QCOMPARE(namesIn(folder), names);
    }

    void writeErrorIsAFailure()
    {
        writeFile(path("in.txt"), kSimplified);
        // Every write to /dev/full fails for lack of space, so the failure comes without filling a
        // disk.
        const Run toFile = run({"in.txt", "-o", "/dev/full"}, m_folder.path());
        QCOMPARE(toFile.exitCode, 1);
        QCOMPARE(toFile.err, QByteArray("morvelle-convert: cannot write '/dev/full': No space left "
                                        "on device\n"));

        // The second half sends standard output itself to the device, which needs a QProcess set
        // up before the start. The message must then name standard output and not a path.
        QProcess process;
        process.setStandardOutputFile("/dev/full");
        start(process, {"in.txt"}, m_folder.path());
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardError(),
                 QByteArray("morvelle-convert: cannot write standard output: No space left on "
                            "device\n"));
        QCOMPARE(entries(m_folder.path()), QStringList{"in.txt"});
    }

    void closedPipeEndsQuietly()
    {
        QByteArray big;
        // The text has 31 bytes, so this makes about 6.2 million, far more than a pipe usually
        // buffers. The converter is therefore still writing when head has taken its 10 bytes and
        // gone.
        for (int i = 0; i < 200000; ++i)
            big += kSimplified;
        writeFile(path("big.txt"), big);
        // The shell reports how the converter ended: 141 is death by SIGPIPE, as for cat.
        const QString pipeline = QStringLiteral("'%1' big.txt | head -c 10 >/dev/null; "
                                                "echo ${PIPESTATUS[0]}")
                                     .arg(programPath());
        QProcess shell;
        shell.setWorkingDirectory(m_folder.path());
        // PIPESTATUS is bash's own, so a plain sh would not do. It holds the status of the
        // converter, while $? would give that of head. The 141 is 128 + 13, the number of SIGPIPE.
        shell.start("bash", {"-c", pipeline});
        QVERIFY(shell.waitForFinished(60000));
        // Death by the signal must come without a message about a failed write.
        QCOMPARE(shell.readAllStandardError(), QByteArray());
        QCOMPARE(shell.readAllStandardOutput(), QByteArray("141\n"));
    }

    void usageErrorsExitWithTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("firstLine");

        QTest::newRow("unknown option") << QStringList{"--frobnicate"}
                                        << QByteArray("morvelle-convert: unknown option "
                                                      "'--frobnicate'");
        QTest::newRow("unknown short option")
            << QStringList{"-x"} << QByteArray("morvelle-convert: unknown option '-x'");
        QTest::newRow("a value given to a switch")
            << QStringList{"--in-place=yes", "a.txt"}
            << QByteArray("morvelle-convert: unexpected value after '--in-place'");
        // V is a known switch and q is not: the whole group has to be read before the version is
        // printed.
        QTest::newRow("unknown option among short ones")
            << QStringList{"-Vq"} << QByteArray("morvelle-convert: unknown option '-q'");
        // The message uses the spelling of the second use, here --config, and gives both values in
        // order.
        QTest::newRow("-c twice")
            << QStringList{"-c", "s2t", "--config=t2s"}
            << QByteArray("morvelle-convert: --config given twice ('s2t', then 't2s')");
        // Giving the same value again is refused as well. The first one is attached to its option,
        // which makes no difference.
        QTest::newRow("-c twice, the same")
            << QStringList{"-cs2t", "-c", "s2t"}
            << QByteArray("morvelle-convert: -c given twice ('s2t', then 's2t')");
        QTest::newRow("--list with an operand")
            << QStringList{"--list", "extra"}
            << QByteArray("morvelle-convert: --list takes no FILE ('extra')");
        QTest::newRow("ambiguities of the built-in dictionaries")
            << QStringList{"-c", "jf", "--ambiguities"}
            << QByteArray("morvelle-convert: --ambiguities needs a phrase-level conversion: the "
                          "built-in dictionaries have one candidate a character");
        QTest::newRow("ambiguities in GBK")
            << QStringList{"--ambiguities", "--encoding", "GBK"}
            << QByteArray("morvelle-convert: --ambiguities reads UTF-8 and writes UTF-8");
        // The exact list the program prints, in its order: an encoding added to the program has to
        // be added here.
        const QByteArray encodings = " (use UTF-8, UTF-16, UTF-16LE, UTF-16BE, UTF-32, UTF-32LE, "
                                     "UTF-32BE, GBK, GB18030, Big5)";
        QTest::newRow("unknown encoding")
            << QStringList{"--encoding", "EBCDIC-XYZ"}
            << "morvelle-convert: unknown encoding 'EBCDIC-XYZ'" + encodings;
        // Encodings Qt knows that lose or rewrite bytes, and names that only start like one.
        for (const char *name :
             {"HZ", "UTF-7", "SCSU", "BOCU-1", "ISO-2022-KR", "UTF-8汉", "UTF-8,foo"}) {
            // The name also serves as the row's name, and the message must give it back byte for
            // byte, including the 汉 after "UTF-8".
            QTest::newRow(name) << QStringList{"--input-encoding", QString::fromUtf8(name)}
                                << "morvelle-convert: unknown encoding '" + QByteArray(name) + "'" +
                                       encodings;
        }
        QTest::newRow("option without its value")
            << QStringList{"-o"} << QByteArray("morvelle-convert: missing value after '-o'");
        QTest::newRow("in place without files")
            << QStringList{"--in-place"}
            << QByteArray("morvelle-convert: --in-place needs at least one FILE");
        QTest::newRow("in place with -o")
            << QStringList{"--in-place", "-o", "x.txt", "a.txt"}
            << QByteArray("morvelle-convert: --in-place cannot be used with -o");
        // An empty value is not a missing one: the option has its argument, but no file can have
        // that name.
        QTest::newRow("empty output name")
            << QStringList{"-o", ""} << QByteArray("morvelle-convert: empty file name after -o");
        // Naming standard output with "-" is no way around the conflict.
        QTest::newRow("in place with -o -")
            << QStringList{"--in-place", "-o", "-", "a.txt"}
            << QByteArray("morvelle-convert: --in-place cannot be used with -o");
        QTest::newRow("in place on standard input")
            << QStringList{"--in-place", "-"}
            << QByteArray("morvelle-convert: --in-place cannot convert standard input");
    }

    void usageErrorsExitWithTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, firstLine);
        // Names such as a.txt in the rows are not in the folder. A status of 2 instead of 1
        // therefore shows that the arguments are checked before any file is opened.
        const Run result = run(arguments, m_folder.path());
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.err, firstLine + "\nTry 'morvelle-convert --help'.\n");
        QCOMPARE(entries(m_folder.path()), QStringList());
    }

    void listShowsEveryConversionWithItsDescription()
    {
        const Run list = run({"--list"}, m_folder.path());
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(list.err, QByteArray());
        // trimmed() drops the last line break, which would otherwise add an empty line to the
        // list.
        const QList<QByteArray> lines = list.out.trimmed().split('\n');
        // Stops the test before lines[1] would reach past the end of a short list.
        QVERIFY(lines.size() >= 2);
        // Only the first two entries are pinned: the name, two spaces, then a description that
        // contains it in capitals. What follows them may change without touching this test.
        QVERIFY2(lines[0].startsWith("jf  ") && lines[0].contains("JF"), lines[0]);
        QVERIFY2(lines[1].startsWith("fj  ") && lines[1].contains("FJ"), lines[1]);
    }

    void helpAndVersionGoToStandardOutput()
    {
        for (const char *option : {"-h", "--help"}) {
            const Run help = run({option}, m_folder.path());
            QCOMPARE(help.exitCode, 0);
            QCOMPARE(help.err, QByteArray());
            // The help is checked by its start and one example, so its wording can change; the
            // version below is compared whole and has to be changed along with the program's.
            QVERIFY(help.out.startsWith("Usage: morvelle-convert "));
            QVERIFY(help.out.contains("morvelle-convert -c s2t -i in.txt -o out.txt"));
        }
        for (const char *option : {"-V", "--version"}) {
            const Run version = run({option}, m_folder.path());
            QCOMPARE(version.exitCode, 0);
            QCOMPARE(version.out, QByteArray("morvelle-convert 1.0.201400806\n"));
        }
    }
};

// The tests need no window system, so a QCoreApplication will do. The moc output is included below
// because the class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"

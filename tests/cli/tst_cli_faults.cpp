/*
 * Runs the command-line converter as a child process under awkward conditions, such as signals,
 * links, FIFOs, lost permissions or a shrinking input, and checks its exit code, its messages and
 * the files it leaves behind. A test fills one shared temporary folder, lets the converter work in
 * it, then compares contents, modes, times and folder listings with what they were before. Tests
 * that need to step in halfway start the process themselves and wait for a new folder entry, which
 * shows that output has begun. The others run the converter to its end and look at the result. The
 * folder is emptied between runs, so no test depends on what another left there.
 */
#include "CliHarness.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

using namespace cliharness;

namespace
{

// The samples mix characters that change (汉 to 漢, 简 to 簡, 体 to 體) with some that do not (字, the
// space and the newline), so a full comparison covers both.
const QByteArray kSimplified = "汉字 简体\n";
const QByteArray kTraditional = "漢字 簡體\n";
// Holds nothing to convert and differs from both samples, so finding it unchanged in an output
// file means that file was not replaced.
const QByteArray kPrecious = "an existing file that must survive\n";

QByteArray encodedPath(const QString &path)
{
    // The callers take constData() of the returned temporary within one expression, which keeps
    // the bytes alive for the duration of the system call.
    return QFile::encodeName(path);
}

void setMode(const QString &path, mode_t mode)
{
    ::chmod(encodedPath(path).constData(), mode);
}

mode_t modeOf(const QString &path)
{
    // Drops the file type and keeps the permission, set-ID and sticky bits: a regular file with
    // st_mode 0106755 gives 06755.
    return statusOf(path).st_mode & 07777;
}

// A modification time far in the past, so that any write would show.
void makeOld(const QString &path)
{
    // The first entry is the access time and the second the modification time. Both are whole
    // seconds, so tests can compare tv_sec with exactly 1000000000.
    const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimes(encodedPath(path).constData(), times);
}

qint64 modificationTime(const QString &path)
{
    return statusOf(path).st_mtim.tv_sec;
}

// A large file of zeros that takes no room on disk and long enough to convert to interrupt.
void makeSparseFile(const QString &path, qint64 size)
{
    // Extending an empty file with ftruncate leaves a hole that reads as zeros. O_TRUNC matters
    // too: blocks kept from an older file would spoil a later check that none are in use.
    const int fd = ::open(encodedPath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // On failure these macros record it and return from this helper alone, which is why it returns
    // void; the calling test carries on.
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, size), 0);
    ::close(fd);
}

// A run that would block for ever ends after a while instead of holding up the suite.
void endAfterTwentySeconds()
{
    ::alarm(20);
}

bool isLink(const QString &path)
{
    // Works because statusOf describes the link itself. If it followed links, this would be false
    // even for a link that is intact.
    return S_ISLNK(statusOf(path).st_mode);
}

// Whether a user who is neither owner nor in the group could run the built program.
bool othersMayRun(const QString &program)
{
    // Climbs from the program through each parent folder, stopping before the root: for /a/b/prog
    // it checks /a/b/prog, /a/b and /a. On a folder the execute bit means leave to pass through,
    // so one folder without it makes the program unreachable.
    for (QFileInfo info(program); !info.isRoot(); info = QFileInfo(info.absolutePath())) {
        if ((statusOf(info.absoluteFilePath()).st_mode & S_IXOTH) == 0)
            return false;
    }
    return true;
}

// What matters to the tests is that these ids are not 0: files are given to them, and one run
// drops from root to them.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

} // namespace

// Qt Test calls the private slots by itself. A slot named like a test with _data added supplies
// its rows, and init() and cleanup() run around every row, not just around every test function.
class TestCliFaults : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole test object and goes away with it, so anything cleanup() fails
    // to remove would appear in the next test's listings.
    QTemporaryDir m_folder;

    QString path(const QString &name) const { return m_folder.filePath(name); }

private slots:
    // A failure here makes Qt Test skip the test function, so nothing is written to a folder that
    // was never created.
    void init() { QVERIFY(m_folder.isValid()); }
    void cleanup()
    {
        // Removing an entry needs write permission on the folder that holds it, so the modes are
        // put back first, here and for each entry below, such as a folder a test set to 0555.
        setMode(m_folder.path(), 0755);
        for (const QString &name : entries(m_folder.path())) {
            setMode(path(name), 0755);
            // This removes files, FIFOs and links, a link itself rather than its target, and fails
            // on a folder. The next call then deals with folders and finds nothing to do for the
            // rest.
            QFile::remove(path(name));
            QDir(path(name)).removeRecursively();
        }
    }

    // Bytes that are no converted character come out as they went in, whatever the encoding.
    void unconvertedBytesSurvive_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        // The explicit length is needed in rows with zero bytes, since a plain literal would end
        // at the first one. Here 00 41 is the letter A, so mark and letter must both come back
        // unchanged.
        QTest::newRow("UTF-16 with a big-endian mark stays big-endian")
            << QStringList{"--encoding", "UTF-16"} << QByteArray("\xFE\xFF\x00\x41", 4)
            << QByteArray("\xFE\xFF\x00\x41", 4);
        // The low byte comes first: 49 6C is U+6C49 (汉) and 22 6F is U+6F22 (漢).
        QTest::newRow("UTF-16 with a little-endian mark stays little-endian")
            << QStringList{"--encoding", "UTF-16"} << QByteArray("\xFF\xFE\x49\x6C", 4)
            << QByteArray("\xFF\xFE\x22\x6F", 4);
        // The literal is split before the a because that letter is a hexadecimal digit and would
        // otherwise be taken into the \x00 escape. The S is no such digit and may follow directly.
        // The six bytes are S, a and 汉, high byte first.
        QTest::newRow("UTF-16 without a mark is big-endian") << QStringList{"--encoding", "UTF-16"}
                                                             << QByteArray("\x00S\x00"
                                                                           "a\x6C\x49",
                                                                           6)
                                                             << QByteArray("\x00S\x00"
                                                                           "a\x6F\x22",
                                                                           6);
        // This mark begins with FF FE, the whole UTF-16 little-endian mark, so the two zero bytes
        // after it must be taken as part of the mark and not as a character.
        QTest::newRow("UTF-32 with a little-endian mark stays little-endian")
            << QStringList{"--encoding", "utf-32"}
            << QByteArray("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8)
            << QByteArray("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8);
        // The input has no byte order to carry over, so the high byte comes first, and no mark is
        // added: two bytes are expected, not four.
        QTest::newRow("UTF-8 into UTF-16 is big-endian")
            << QStringList{"--output-encoding", "UTF-16"} << QByteArray("A")
            << QByteArray("\x00\x41", 2);
        // Here the input encoding does give an order, and the output follows it although the name
        // UTF-16 states none.
        QTest::newRow("UTF-16LE into UTF-16 keeps little-endian")
            << QStringList{"--input-encoding", "UTF-16LE", "--output-encoding", "UTF-16"}
            << QByteArray("\x41\x00", 2) << QByteArray("\x41\x00", 2);
        // The traditional character is not in GB2312 itself, so the result can be written only if
        // the name is treated as the larger GBK.
        QTest::newRow("GB2312 is read and written as GBK")
            << QStringList{"--encoding", "gb2312"} << QByteArray("\xBA\xBA") // 汉
            << QByteArray("\x9D\x68");                                       // 漢
        QTest::newRow("cp936 and utf8 are other names")
            << QStringList{"--input-encoding", "CP936", "--output-encoding", "utf8"}
            << QByteArray("\xBA\xBA") << QByteArray("漢");
    }

    void unconvertedBytesSurvive()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const Run result = run(arguments, m_folder.path(), input);
        // Comparing the error text first means that a failing run shows its message rather than
        // just an unexpected exit code.
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        // Hexadecimal text keeps zero bytes and byte order readable when a comparison fails.
        QCOMPARE(result.out.toHex(' '), expected.toHex(' '));
    }

    void signalDuringOutputRemovesTheTemporaryFile_data()
    {
        // These rows also serve the in-place test, so a signal added here is tried on both ways of
        // writing.
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
        // Every other signal that ends the program, those that dump core too.
        QTest::newRow("SIGQUIT") << SIGQUIT;
        QTest::newRow("SIGUSR1") << SIGUSR1;
        QTest::newRow("SIGUSR2") << SIGUSR2;
        QTest::newRow("SIGALRM") << SIGALRM;
        QTest::newRow("SIGXCPU") << SIGXCPU;
        QTest::newRow("SIGXFSZ") << SIGXFSZ;
        QTest::newRow("SIGVTALRM") << SIGVTALRM;
        QTest::newRow("SIGPROF") << SIGPROF;
        QTest::newRow("a real-time signal") << SIGRTMIN + 1;
    }

    // Standard input stays open, so the converter is still at work when the signal comes.
    void signalDuringOutputRemovesTheTemporaryFile()
    {
        QFETCH(int, signalNumber);
        writeFile(path("out.txt"), kPrecious);
        // Listed once out.txt exists, so that the next new entry can only come from the converter.
        const QStringList before = entries(m_folder.path());

        QProcess process;
        start(process, {"-o", "out.txt"}, m_folder.path());
        process.write(kSimplified);
        // Sending the signal before this point could end the program before it has a temporary
        // file, and the test would then pass without checking any removal.
        QVERIFY(waitForNewEntry(m_folder.path(), before));
        ::kill(pid_t(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished());

        // The program must die of the signal itself. For a crashed process Qt reports the signal
        // number as the exit code on Unix; a handler that cleaned up and then called exit(143) for
        // SIGTERM would give NormalExit and fail here.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), signalNumber);
        QCOMPARE(readFile(path("out.txt")), kPrecious);
        QCOMPARE(entries(m_folder.path()), before);
    }

    void signalDuringInPlaceLeavesTheFileAlone_data()
    {
        signalDuringOutputRemovesTheTemporaryFile_data();
    }

    void signalDuringInPlaceLeavesTheFileAlone()
    {
        QFETCH(int, signalNumber);
        // The cast comes before the shift because 4 << 30 is 4294967296, too large for a 32-bit
        // int. The size keeps the conversion busy long enough for the signal to arrive during it.
        constexpr qint64 size = qint64(4) << 30;
        makeSparseFile(path("huge.txt"), size);
        // Must follow the creation of the file, since setting its length also sets its
        // modification time.
        makeOld(path("huge.txt"));
        const QStringList before = entries(m_folder.path());

        QProcess process;
        start(process, {"--in-place", "huge.txt"}, m_folder.path());
        QVERIFY(waitForNewEntry(m_folder.path(), before));
        ::kill(pid_t(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(60000));

        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), signalNumber);
        QCOMPARE(entries(m_folder.path()), before);
        const struct stat status = statusOf(path("huge.txt"));
        QCOMPARE(qint64(status.st_size), size);
        QCOMPARE(qint64(status.st_blocks), qint64(0)); // still all holes: nothing written into it
        QCOMPARE(qint64(status.st_mtim.tv_sec), qint64(1000000000));
    }

    // As under nohup: a signal ignored when the program starts stays ignored.
    void signalIgnoredAtStartStaysIgnored()
    {
        writeFile(path("out.txt"), kPrecious);
        const QStringList before = entries(m_folder.path());

        QProcess process;
        // An ignored signal stays ignored across exec, whereas a handler would be reset to the
        // default, so this is how a parent such as nohup passes the setting on.
        start(process, {"-o", "out.txt"}, m_folder.path(), [] { ::signal(SIGHUP, SIG_IGN); });
        process.write(kSimplified);
        QVERIFY(waitForNewEntry(m_folder.path(), before));
        ::kill(pid_t(process.processId()), SIGHUP);
        // Closed only after the signal is sent, so SIGHUP reaches a program still waiting for
        // input. The end of input then lets it finish normally and replace out.txt.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished());

        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(readFile(path("out.txt")), kTraditional);
        QCOMPARE(entries(m_folder.path()), before);
    }

    // -o and --in-place write the file a link points to and keep the link, even where the file
    // does not exist yet; a link into /proc names an open file, never a file to replace.
    void linkedOutputIsWrittenWhereTheLinkPoints_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QByteArray>("redirections");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        // Names the file whose content is compared with the next column. In the rows that must
        // fail it is in.txt, which has to keep its simplified text.
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("expected");

        // A relative target counts from the folder of the link, so ../d/new.txt inside links means
        // d/new.txt. Resolved from the working folder it would point outside the test folder.
        QTest::newRow("-o through a dangling relative link")
            << QByteArrayList{"-o", "links/dangling", "in.txt"} << QByteArray() << 0 << QByteArray()
            << "d/new.txt" << kTraditional;
        QTest::newRow("-o through a link into a missing folder")
            << QByteArrayList{"-o", "nowhere", "in.txt"} << QByteArray() << 1
            << QByteArray("morvelle-convert: cannot write 'nowhere': No such file or directory\n")
            << "in.txt" << kSimplified;
        // The shell opens log.txt for appending, so the converted text must land after what was
        // there. Replacing the file would lose kPrecious.
        QTest::newRow("-o through /proc/self/fd/1 appends to standard output")
            << QByteArrayList{"-o", "to-standard-output", "in.txt"} << QByteArray(">>log.txt") << 0
            << QByteArray() << "log.txt" << kPrecious + kTraditional;
        // Refused although standard input is an ordinary file here: what counts is that the link
        // leads into /proc.
        QTest::newRow("--in-place through /proc/self/fd/0")
            << QByteArrayList{"--in-place", "to-standard-input"} << QByteArray("<in.txt") << 1
            << QByteArray("morvelle-convert: cannot replace 'to-standard-input': it is a link "
                          "into /proc\n")
            << "in.txt" << kSimplified;
    }

    void linkedOutputIsWrittenWhereTheLinkPoints()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, redirections);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        QFETCH(QString, written);
        QFETCH(QByteArray, expected);
        writeFile(path("in.txt"), kSimplified);
        writeFile(path("log.txt"), kPrecious);
        QVERIFY(QDir(m_folder.path()).mkdir("d"));
        QVERIFY(QDir(m_folder.path()).mkdir("links"));
        // Paired by index with the targets below. symlink() stores the target text without
        // checking it, so links to things that do not exist can be made.
        const QStringList links = {"links/dangling", "nowhere", "to-standard-output",
                                   "to-standard-input"};
        const QStringList targets = {"../d/new.txt", "missing/new.txt", "/proc/self/fd/1",
                                     "/proc/self/fd/0"};
        for (qsizetype i = 0; i < links.size(); ++i) {
            QCOMPARE(::symlink(encodedPath(targets[i]).constData(),
                               encodedPath(path(links[i])).constData()),
                     0);
        }
        const QStringList before = entries(m_folder.path());

        const Run result = runInShell(arguments, redirections, m_folder.path());
        QCOMPARE(result.err, message);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(readFile(path(written)), expected);
        for (const QString &link : links)
            QVERIFY2(isLink(path(link)), qPrintable(link));
        QCOMPARE(entries(m_folder.path()), before);
        QCOMPARE(entries(path("links")), QStringList{"dangling"});
        // Listed separately because the top-level listing does not show what is inside d. A
        // leftover temporary file would appear here, and so would a new.txt made by a row that
        // should not write it.
        QCOMPARE(entries(path("d")),
                 written.startsWith("d/") ? QStringList{"new.txt"} : QStringList());
    }

    // Opening a FIFO waits for a writer; --in-place must not open one to find it is no file.
    void inPlaceRefusesAFifoAndConvertsTheOthers()
    {
        QCOMPARE(::mkfifo(encodedPath(path("fifo")).constData(), 0644), 0);
        writeFile(path("a.txt"), kSimplified);
        // A pending alarm survives exec, so a converter stuck on the FIFO is ended by SIGALRM and
        // fails the checks below. The FIFO comes first to show that refusing one file does not
        // stop the next.
        const Run result =
            run({"--in-place", "fifo", "a.txt"}, m_folder.path(), {}, endAfterTwentySeconds);
        QCOMPARE(result.err, QByteArray("morvelle-convert: cannot convert 'fifo' in place: not a "
                                        "regular file\n"));
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(readFile(path("a.txt")), kTraditional);
        QCOMPARE(entries(m_folder.path()), QStringList({"a.txt", "fifo"}));
    }

    // Like cat, any number of inputs: each is opened when its turn comes.
    void moreInputsThanOpenFilesAllowed()
    {
        writeFile(path("a.txt"), "汉");
        const QStringList arguments(200, QStringLiteral("a.txt"));
        const Run result = run(arguments, m_folder.path(), {}, [] {
            // Both the soft and the hard limit are 64, so the program cannot raise it again
            // without privilege. Opening all 200 inputs up front would run out of descriptors.
            const struct rlimit limit = {64, 64};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        // The input has no newline, so this also shows that nothing is inserted between one file
        // and the next.
        QCOMPARE(result.out, QByteArray("漢").repeated(200));
    }

    // A change of owner clears the set-user-ID and set-group-ID bits, so the mode must come last.
    void inPlaceKeepsOwnerGroupAndSpecialBits()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        writeFile(path("tool.txt"), kSimplified);
        QCOMPARE(::chown(encodedPath(path("tool.txt")).constData(), kNobody, kNoGroup), 0);
        // 06755 is set-user-ID (04000) plus set-group-ID (02000) plus 0755. It is set after the
        // chown above, which would have cleared the two special bits.
        setMode(path("tool.txt"), 06755);

        const Run result = run({"--in-place", "tool.txt"}, m_folder.path());
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(readFile(path("tool.txt")), kTraditional);
        const struct stat status = statusOf(path("tool.txt"));
        QCOMPARE(status.st_uid, kNobody);
        QCOMPARE(status.st_gid, kNoGroup);
        QCOMPARE(modeOf(path("tool.txt")), mode_t(06755));
    }

    // A user outside the file's group cannot give it that group: the file stays as it was
    // rather than change hands quietly.
    void inPlaceRefusesAGroupItCannotKeep()
    {
        if (::geteuid() != 0 || !othersMayRun(programPath()))
            QSKIP("needs root, and a program that another user may run");
        // Lets the unprivileged run create files here. Without it the run could fail for lack of
        // access to the folder and never get as far as the group.
        setMode(m_folder.path(), 0777);
        writeFile(path("shared.txt"), kSimplified);
        QCOMPARE(::chown(encodedPath(path("shared.txt")).constData(), kNobody, 0), 0);
        setMode(path("shared.txt"), 0664);

        const Run result = run({"--in-place", "shared.txt"}, m_folder.path(), {}, [] {
            // The order matters: once setuid has given up root, the groups can no longer be
            // changed. Dropping the supplementary groups matters as well, since membership of
            // group 0 would allow the very change that has to fail. Status 99 keeps a failed setup
            // apart from the converter's own 1.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)
                ::_exit(99);
        });
        QCOMPARE(result.err, QByteArray("morvelle-convert: cannot keep the owner and group of "
                                        "'shared.txt': Operation not permitted\n"));
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(readFile(path("shared.txt")), kSimplified);
        QCOMPARE(statusOf(path("shared.txt")).st_gid, gid_t(0));
        QCOMPARE(entries(m_folder.path()), QStringList{"shared.txt"});
    }

    void readOnlyFolderRefusesOutput()
    {
        writeFile(path("in.txt"), kSimplified);
        QVERIFY(QDir(m_folder.path()).mkdir("locked"));
        writeFile(path("locked/out.txt"), kPrecious);
        // Locked only after out.txt is in it, since an ordinary user could not create the file
        // afterwards.
        setMode(path("locked"), 0555);

        // One target exists and is itself writable, the other is new. Both must fail because of
        // the folder, with the same message and no temporary file left in it.
        for (const char *target : {"locked/out.txt", "locked/new.txt"}) {
            const Run result = run({"in.txt", "-o", target}, m_folder.path());
            QCOMPARE(result.exitCode, 1);
            QCOMPARE(result.err, QByteArray("morvelle-convert: cannot write '") + target +
                                     "': Permission denied\n");
            QCOMPARE(entries(path("locked")), QStringList{"out.txt"});
            QCOMPARE(readFile(path("locked/out.txt")), kPrecious);
        }
    }

    // A read-only bit is the owner's wish, root or not: that file stays, the others convert.
    void readOnlyFileIsNotConvertedInPlace()
    {
        writeFile(path("locked.txt"), kSimplified);
        writeFile(path("open.txt"), kSimplified);
        setMode(path("locked.txt"), 0444);
        makeOld(path("locked.txt"));

        const Run result = run({"--in-place", "locked.txt", "open.txt"}, m_folder.path());
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("morvelle-convert: cannot convert 'locked.txt' in place: "
                                        "Permission denied\n"));
        QCOMPARE(readFile(path("locked.txt")), kSimplified);
        QCOMPARE(modeOf(path("locked.txt")), mode_t(0444));
        // The old time shows that the file was not even rewritten with the same content, which the
        // comparison of the text alone would miss.
        QCOMPARE(modificationTime(path("locked.txt")), qint64(1000000000));
        QCOMPARE(readFile(path("open.txt")), kTraditional);
        QCOMPARE(entries(m_folder.path()), QStringList({"locked.txt", "open.txt"}));
    }

    void readOnlyOutputFileIsNotReplaced()
    {
        writeFile(path("in.txt"), kSimplified);
        writeFile(path("out.txt"), kPrecious);
        // The folder stays writable, so putting a new file in place of this one would be possible.
        // The mode of the file itself has to be what stops it.
        setMode(path("out.txt"), 0444);
        const Run result = run({"in.txt", "-o", "out.txt"}, m_folder.path());
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err,
                 QByteArray("morvelle-convert: cannot write 'out.txt': Permission denied\n"));
        QCOMPARE(readFile(path("out.txt")), kPrecious);
    }

    void inPlaceThroughALinkConvertsTheFileAndKeepsTheLink()
    {
        QVERIFY(QDir(m_folder.path()).mkdir("real"));
        writeFile(path("real/text.txt"), kSimplified);
        // An unusual mode, so that a replacement created with default permissions would be
        // noticed.
        setMode(path("real/text.txt"), 0600);
        QVERIFY(QFile::link("real/text.txt", path("link.txt")));

        const Run result = run({"--in-place", "link.txt"}, m_folder.path());
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(S_ISLNK(statusOf(path("link.txt")).st_mode));
        // symLinkTarget() gives an absolute path even for a relative link, so the expected path is
        // made absolute too.
        QCOMPARE(QFile::symLinkTarget(path("link.txt")),
                 QFileInfo(path("real/text.txt")).absoluteFilePath());
        QCOMPARE(readFile(path("real/text.txt")), kTraditional);
        QCOMPARE(modeOf(path("real/text.txt")), mode_t(0600));
        QCOMPARE(entries(path("real")), QStringList{"text.txt"});
    }

    void filesNotWrittenKeepTheirModeAndTime()
    {
        writeFile(path("input.txt"), kSimplified);
        writeFile(path("bystander.txt"), kSimplified);
        writeFile(path("converted.txt"), kSimplified);
        // One file is read as input and the other is never named to the converter. Each gets an
        // old time and a distinct mode, so that any touch would show.
        for (const char *name : {"input.txt", "bystander.txt"}) {
            setMode(path(name), 0640);
            makeOld(path(name));
        }

        QCOMPARE(run({"input.txt", "-o", "out.txt"}, m_folder.path()).exitCode, 0);
        QCOMPARE(run({"--in-place", "converted.txt"}, m_folder.path()).exitCode, 0);
        for (const char *name : {"input.txt", "bystander.txt"}) {
            QCOMPARE(modeOf(path(name)), mode_t(0640));
            QCOMPARE(modificationTime(path(name)), qint64(1000000000));
            QCOMPARE(readFile(path(name)), kSimplified);
        }
    }

    void inPlaceOnAFolderFails()
    {
        QVERIFY(QDir(m_folder.path()).mkdir("folder"));
        const Run result = run({"--in-place", "folder"}, m_folder.path());
        QCOMPARE(result.exitCode, 1);
        // A folder gets the system's own reason, unlike a FIFO, which is reported as not being a
        // regular file.
        QCOMPARE(result.err,
                 QByteArray("morvelle-convert: cannot read 'folder': Is a directory\n"));
        QCOMPARE(entries(m_folder.path()), QStringList{"folder"});
    }

    // Either what was read converts cleanly, or the run fails with a message; the output is
    // never a half-written mixture.
    void inputThatShrinksWhileReadGivesNoHalfResult()
    {
        constexpr qint64 size = qint64(256) << 20;
        makeSparseFile(path("shrinking.txt"), size);
        writeFile(path("out.txt"), kPrecious);
        const QStringList before = entries(m_folder.path());

        QProcess process;
        start(process, {"shrinking.txt", "-o", "out.txt"}, m_folder.path());
        QVERIFY(waitForNewEntry(m_folder.path(), before));
        // Cut from 268435456 bytes to 4096 once output has begun, so the program has probably
        // counted on more data than is left.
        QCOMPARE(::truncate(encodedPath(path("shrinking.txt")).constData(), 4096), 0);
        QVERIFY(process.waitForFinished(60000));

        // A program that reads the file through a memory mapping would get SIGBUS beyond the new
        // end. That would be a CrashExit, so such a case must be turned into an ordinary error.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(entries(m_folder.path()), before);
        const QByteArray out = readFile(path("out.txt"));
        // Which branch is taken depends on how far the reading had got, so both are accepted. Zero
        // bytes have no conversion, so a successful output is nothing but zeros, of any length up
        // to the original size.
        if (process.exitCode() == 0) {
            QVERIFY(out.size() <= size);
            QVERIFY(out == QByteArray(out.size(), '\0'));
        } else {
            QCOMPARE(process.exitCode(), 1);
            QCOMPARE(process.readAllStandardError(),
                     "morvelle-convert: cannot read 'shrinking.txt': it became shorter while it "
                     "was read\n");
            QCOMPARE(out, kPrecious);
        }
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_cli_faults.moc"

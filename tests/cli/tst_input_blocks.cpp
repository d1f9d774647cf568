/*
 * Reads files of random bytes through InputBlocks and compares the joined blocks with what was
 * written, over file, block and window sizes that do not fit each other evenly. readAll() is the
 * shared loop: it takes blocks until an empty one marks the end. The other tests disturb the input
 * at a chosen moment: its position is moved before the reader is made, or the file grows or
 * shrinks once a first block has been taken.
 */
#include "CliErrors.h"
#include "CliHarness.h"
#include "FileHandle.h"
#include "InputBlocks.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using cliharness::writeFile;
using morvelle::cli::FileError;
using morvelle::cli::FileHandle;
using morvelle::cli::InputBlocks;

namespace
{

// The sizes below are built from this. A mapping has to start at a multiple of the system's page
// size, so the windows are whole pages.
constexpr qint64 kPage = 4096;

// Random content makes a block that is lost, repeated or out of order show up in the comparison.
// The bytes can start uninitialized because the loop sets each one to a value from 0 to 255.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The quoted path is the name the handle carries into error messages, and the test of the
// shrinking file compares that text exactly.
FileHandle openForReading(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    return FileHandle(fd, QStringLiteral("'%1'").arg(path), true);
}

// The QFile closes on return, which writes out its buffer, so the added bytes are in the file
// before the caller reads on.
void appendToFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every block, checked against the block size, and the bytes of them all.
QByteArray readAll(InputBlocks &blocks, qsizetype blockSize)
{
    QByteArray all;
    for (;;) {
        const QByteArrayView block = blocks.next();
        if (block.isEmpty())
            return all;
        // Too large a block is answered with a text that cannot match the content, so the caller's
        // QCOMPARE fails and shows it.
        if (block.size() > blockSize)
            return "a block larger than the block size";
        all.append(block);
    }
}

} // namespace

class TestInputBlocks : public QObject
{
    Q_OBJECT

private slots:
    void givesEveryByteOnce_data()
    {
        QTest::addColumn<qsizetype>("fileSize");
        QTest::addColumn<qsizetype>("blockSize");
        QTest::addColumn<qint64>("windowSize");
        QTest::newRow("empty") << qsizetype(0) << qsizetype(64) << kPage;
        QTest::newRow("one byte") << qsizetype(1) << qsizetype(64) << kPage;
        // A window of 4096 bytes holds four blocks of 1000 and 96 bytes more, so the window's end
        // falls inside a block.
        QTest::newRow("blocks cut by windows")
            << qsizetype(5 * kPage + 17) << qsizetype(1000) << kPage;
        QTest::newRow("windows of many blocks")
            << qsizetype(9 * kPage) << qsizetype(512) << 4 * kPage;
        // A block could hold three windows, and the file has one byte more than that.
        QTest::newRow("blocks larger than a window")
            << qsizetype(3 * kPage + 1) << qsizetype(3 * kPage) << kPage;
        // One and a half windows and 3 bytes, so the second window is partly filled.
        QTest::newRow("the usual sizes") << qsizetype(3 * InputBlocks::kWindowSize / 2 + 3)
                                         << qsizetype(64 * 1024) << InputBlocks::kWindowSize;
    }

    void givesEveryByteOnce()
    {
        QFETCH(qsizetype, fileSize);
        QFETCH(qsizetype, blockSize);
        QFETCH(qint64, windowSize);
        const QTemporaryDir folder;
        const QString path = folder.filePath("input");
        const QByteArray content = randomBytes(fileSize);
        writeFile(path, content);
        const FileHandle input = openForReading(path);
        InputBlocks blocks(input, blockSize, windowSize);
        QCOMPARE(readAll(blocks, blockSize), content);
    }

    // What a file gained after it was opened is read after what was there.
    void readsWhatTheFileGained()
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath("growing");
        const QByteArray first = randomBytes(3 * kPage + 5);
        const QByteArray added = randomBytes(2 * kPage);
        writeFile(path, first);
        const FileHandle input = openForReading(path);
        InputBlocks blocks(input, 1024, kPage);
        // The first block is copied and kept before the file grows. The old end lies 5 bytes into
        // a page, so the added bytes begin on a page that already held data.
        const QByteArray start = blocks.next().toByteArray();
        appendToFile(path, added);
        QCOMPARE(start + readAll(blocks, 1024), first + added);
    }

    // A standard input that something else read the start of goes on from where it was.
    void startsWhereTheInputWas()
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath("shared");
        const QByteArray content = randomBytes(2 * kPage + 3);
        writeFile(path, content);
        const FileHandle input = openForReading(path);
        char skipped[10];
        // This moves the descriptor's position to 10, which is no page boundary, and must come
        // before the reader is made. Of the 8195 bytes, 8185 are left to read.
        QCOMPARE(::read(input.fd(), skipped, sizeof skipped), ssize_t(sizeof skipped));
        InputBlocks blocks(input, 1000, kPage);
        QCOMPARE(readAll(blocks, 1000), content.sliced(sizeof skipped));
    }

    // Cut short within its last page, a mapped file reads as zeros to the page's end, with no
    // bus error: that it shrank is found at the end.
    void failsWhenTheFileShrankWithinItsLastPage()
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath("shrinking");
        writeFile(path, randomBytes(3 * kPage + 100));
        const FileHandle input = openForReading(path);
        InputBlocks blocks(input, 1024, kPage);
        QVERIFY(!blocks.next().isEmpty());
        // The file goes from 12388 to 12378 bytes. Both ends lie in the fourth page, which starts
        // at 12288, so no page of the file disappears.
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), 3 * kPage + 90), 0);
        try {
            while (!blocks.next().isEmpty()) {
            }
            QFAIL("the end came with no error");
        } catch (const FileError &error) {
            QCOMPARE(
                error.message(),
                QStringLiteral("cannot read '%1': it became shorter while it was read").arg(path));
        }
    }
};

QTEST_GUILESS_MAIN(TestInputBlocks)
#include "tst_input_blocks.moc"

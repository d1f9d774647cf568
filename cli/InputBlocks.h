#pragma once

#include "FileHandle.h"

#include <QByteArray>
#include <QByteArrayView>
#include <sys/types.h>

namespace morvelle::cli
{

// The bytes of one input, a block at a time. A regular file read from its start is mapped into
// memory a window at a time, so that the kernel need not copy every byte into a buffer of ours;
// what lies past the size it had when it was opened (it grew meanwhile), and every other input,
// is read. Should a mapped file shrink while it is read, the program dies of SIGBUS with a
// message that says so (SignalCleanup), removing its unfinished output as on any fatal signal.
class InputBlocks
{
public:
    static constexpr qint64 kWindowSize = 8 * 1024 * 1024;

    // `windowSize` is a multiple of the page size.
    InputBlocks(const FileHandle &input, qsizetype blockSize, qint64 windowSize = kWindowSize);
    ~InputBlocks();
    InputBlocks(const InputBlocks &) = delete;
    InputBlocks &operator=(const InputBlocks &) = delete;

    // The next block, at most the block size; empty at the end. Valid until the next call.
    // Throws FileError.
    QByteArrayView next();

private:
    QByteArrayView nextMapped();
    bool mapWindowAt(qint64 offset);
    void unmapWindow();
    void stopMapping();

    const FileHandle &m_input;
    const qsizetype m_blockSize;
    const qint64 m_windowSize;
    QByteArray m_buffer;    // for what is read
    qint64 m_mappedEnd = 0; // the file's size when it was opened: where mapping stops
    qint64 m_offset = 0;    // of the next mapped block in the file
    const char *m_window = nullptr;
    qint64 m_windowStart = 0;
    qint64 m_windowLength = 0;
    QByteArray m_shrinkMessage; // what a SIGBUS in the window means
};

} // namespace morvelle::cli

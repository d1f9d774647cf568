#include "InputBlocks.h"

#include "CliErrors.h"
#include "SignalCleanup.h"

#include <algorithm>
#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace morvelle::cli
{

namespace
{

QString shrankMessage(const QString &name)
{
    return QStringLiteral("cannot read ") + name +
           QStringLiteral(": it became shorter while it was read");
}

} // namespace

InputBlocks::InputBlocks(const FileHandle &input, qsizetype blockSize, qint64 windowSize)
    : m_input(input), m_blockSize(blockSize), m_windowSize(windowSize),
      m_buffer(blockSize, Qt::Uninitialized)
{
    struct stat status = {};
    if (::fstat(input.fd(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return;
    // A standard input that something read part of before us goes on where it was, read.
    if (::lseek(input.fd(), 0, SEEK_CUR) != 0)
        return;
    m_mappedEnd = status.st_size;
    m_shrinkMessage =
        (kProgramName + QStringLiteral(": ") + shrankMessage(input.name()) + u'\n').toLocal8Bit();
}

InputBlocks::~InputBlocks()
{
    unmapWindow();
}

QByteArrayView InputBlocks::next()
{
    if (m_offset < m_mappedEnd) {
        if (const QByteArrayView block = nextMapped(); !block.isEmpty())
            return block;
    } else if (m_mappedEnd > 0) {
        stopMapping();
    }
    const qsizetype count = m_input.read(m_buffer.data(), m_buffer.size());
    return QByteArrayView(m_buffer.constData(), count);
}

// Blocks never cross a window's end, so the window of the last block handed out is the one
// mapped until the next call.
QByteArrayView InputBlocks::nextMapped()
{
    if (m_window == nullptr || m_offset == m_windowStart + m_windowLength) {
        unmapWindow();
        if (!mapWindowAt(m_offset)) {
            stopMapping(); // what cannot be mapped can still be read
            return {};
        }
    }
    const qint64 within = m_offset - m_windowStart;
    const qint64 length = std::min<qint64>(m_blockSize, m_windowLength - within);
    m_offset += length;
    return QByteArrayView(m_window + within, qsizetype(length));
}

bool InputBlocks::mapWindowAt(qint64 offset)
{
    const qint64 length = std::min(m_windowSize, m_mappedEnd - offset);
    void *const at =
        ::mmap(nullptr, size_t(length), PROT_READ, MAP_PRIVATE, m_input.fd(), off_t(offset));
    if (at == MAP_FAILED)
        return false;
    (void)::madvise(at, size_t(length), MADV_SEQUENTIAL); // read ahead, drop behind
    m_window = static_cast<const char *>(at);
    m_windowStart = offset;
    m_windowLength = length;
    SignalCleanup::watchMapping(m_window, size_t(length), m_shrinkMessage.constData(),
                                size_t(m_shrinkMessage.size()));
    return true;
}

void InputBlocks::unmapWindow()
{
    if (m_window == nullptr)
        return;
    SignalCleanup::unwatchMapping();
    ::munmap(const_cast<char *>(m_window), size_t(m_windowLength));
    m_window = nullptr;
}

// Reading goes on from where the mapped blocks ended. A file cut short within the last page
// mapped gave no bus error, only zeros past its new end: it is caught here.
void InputBlocks::stopMapping()
{
    unmapWindow();
    const qint64 mappedEnd = std::exchange(m_mappedEnd, 0);
    const QString action = QStringLiteral("cannot read ") + m_input.name();
    struct stat status = {};
    if (::fstat(m_input.fd(), &status) != 0)
        throw FileError(action, errno);
    if (m_offset == mappedEnd && status.st_size < mappedEnd)
        throw FileError(shrankMessage(m_input.name()));
    if (::lseek(m_input.fd(), off_t(m_offset), SEEK_SET) < 0)
        throw FileError(action, errno);
}

} // namespace morvelle::cli

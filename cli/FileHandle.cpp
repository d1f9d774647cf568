/*
 * Wraps a Unix descriptor together with the name used in messages and a flag that says whether to
 * close it. A move hands over descriptor and flag, so the object moved from closes nothing. Reads
 * and writes repeat interrupted calls and turn other failures into exceptions. A failed close is
 * reported only by close(); the destructor and move assignment drop that result.
 */
#include "FileHandle.h"

#include "CliErrors.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace morvelle::cli
{

FileHandle::FileHandle(int fd, QString name, bool owned)
    : m_fd(fd), m_name(std::move(name)), m_owned(owned)
{
}

FileHandle::FileHandle(FileHandle &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_name(std::move(other.m_name)),
      m_owned(std::exchange(other.m_owned, false))
{
}

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    // Without this test, moving an object into itself would close its own descriptor.
    if (this != &other) {
        if (m_owned && m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_name = std::move(other.m_name);
        m_owned = std::exchange(other.m_owned, false);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    if (m_owned && m_fd >= 0)
        ::close(m_fd);
}

struct stat FileHandle::status() const
{
    struct stat info = {};
    if (::fstat(m_fd, &info) != 0)
        throw FileError(QStringLiteral("cannot examine ") + m_name, errno);
    return info;
}

qsizetype FileHandle::read(char *buffer, qsizetype capacity) const
{
    for (;;) {
        const ssize_t count = ::read(m_fd, buffer, size_t(capacity));
        // A short count is returned as it is, since a pipe or terminal may give less than was
        // asked before its end.
        if (count >= 0)
            return count;
        if (errno != EINTR)
            throw FileError(QStringLiteral("cannot read ") + m_name, errno);
    }
}

void FileHandle::write(QByteArrayView bytes) const
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t count = ::write(m_fd, data, size_t(left));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // Reached only if SIGPIPE is ignored, blocked or handled; by default the signal ends
            // the process first.
            if (errno == EPIPE)
                throw BrokenPipe();
            throw FileError(QStringLiteral("cannot write ") + m_name, errno);
        }
        // A call may take only part: if 60 of 100 bytes went, the next round offers the other 40.
        data += count;
        left -= count;
    }
}

qsizetype FileHandle::readAt(char *buffer, qsizetype capacity, qint64 offset) const
{
    qsizetype done = 0;
    while (done < capacity) {
        const ssize_t count =
            ::pread(m_fd, buffer + done, size_t(capacity - done), off_t(offset + done));
        // Asking for 100 bytes at offset 950 of a 1000-byte file ends here with 50.
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(QStringLiteral("cannot read ") + m_name, errno);
        }
        done += count;
    }
    return done;
}

void FileHandle::writeAt(QByteArrayView bytes, qint64 offset) const
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count =
            ::pwrite(m_fd, bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(QStringLiteral("cannot write ") + m_name, errno);
        }
        done += count;
    }
}

void FileHandle::close()
{
    if (!m_owned || m_fd < 0)
        return;
    // The fields are cleared first so that the destructor does not close the same number again,
    // even when this throws. EINTR is neither retried nor reported: Linux has released the
    // descriptor by then, and another thread may already have been given its number.
    const int fd = std::exchange(m_fd, -1);
    m_owned = false;
    if (::close(fd) != 0 && errno != EINTR)
        throw FileError(QStringLiteral("cannot write ") + m_name, errno);
}

} // namespace morvelle::cli

#pragma once

#include <QByteArrayView>
#include <QString>
#include <sys/stat.h>

namespace morvelle::cli
{

// An open file descriptor that closes itself (unless it is one of the standard streams we were
// given), with reads and writes that retry when interrupted and name the file when they fail.
class FileHandle
{
public:
    FileHandle() = default;
    // Takes ownership of `fd` when `owned`. `name` is how messages call the file.
    FileHandle(int fd, QString name, bool owned);
    FileHandle(FileHandle &&other) noexcept;
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle();

    int fd() const { return m_fd; }
    const QString &name() const { return m_name; }
    struct stat status() const; // throws FileError

    // Up to `capacity` bytes; 0 at the end. Throws FileError.
    qsizetype read(char *buffer, qsizetype capacity) const;
    // All of `bytes`. Throws BrokenPipe when the reader has gone, FileError otherwise.
    void write(QByteArrayView bytes) const;
    // The same at a place of a file, without moving its position (pread, pwrite): up to
    // `capacity` bytes, fewer only at the file's end; all of `bytes`.
    qsizetype readAt(char *buffer, qsizetype capacity, qint64 offset) const;
    void writeAt(QByteArrayView bytes, qint64 offset) const;
    // Closes now, reporting a failure (some file systems report write errors only here).
    void close();

private:
    int m_fd = -1;
    QString m_name;
    bool m_owned = false;
};

} // namespace morvelle::cli

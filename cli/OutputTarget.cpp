#include "OutputTarget.h"

#include "CliErrors.h"
#include "SignalCleanup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace morvelle::cli
{

namespace
{

// The file a path names, through any symbolic links; the path itself when nothing is there yet.
QByteArray resolvedPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved) != nullptr)
        return QByteArray(resolved);
    return path;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.first(slash);
}

QByteArray fileNameOf(const QByteArray &path)
{
    return path.sliced(path.lastIndexOf('/') + 1);
}

std::optional<struct stat> statusIfAny(const QByteArray &path, const QString &name)
{
    struct stat status = {};
    if (::stat(path.constData(), &status) == 0)
        return status;
    if (errno != ENOENT)
        throw FileError(QStringLiteral("cannot write ") + name, errno);
    return std::nullopt;
}

// A device or FIFO (/dev/full, /dev/null, a named pipe) is written as it is.
FileHandle openDirectly(const QByteArray &path, const QString &name)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(QStringLiteral("cannot open ") + name, errno);
    return FileHandle(fd, name, true);
}

void checkFolderPermitsWriting(const QByteArray &folder, const QString &name)
{
    struct stat status = {};
    if (::stat(folder.constData(), &status) != 0)
        throw FileError(QStringLiteral("cannot write ") + name, errno);
    if (!permitsWriting(folder, status))
        throw FileError(QStringLiteral("cannot write ") + name, EACCES);
}

// Hidden, and short enough for any file system even when the file's own name is not.
QByteArray temporaryPathBeside(const QByteArray &target)
{
    const QByteArray fileName = fileNameOf(target);
    return folderOf(target) + "/." + fileName.first(std::min<qsizetype>(fileName.size(), 200)) +
           ".morvelle-XXXXXX";
}

// Fills in the X's of `path`. A signal between creating the file and remembering it for the
// clean-up would leave the file behind, so signals wait meanwhile.
FileHandle createTemporary(QByteArray &path, const QString &name)
{
    int fd = -1;
    int error = 0;
    {
        const SignalCleanup::Deferral deferral;
        fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0)
            SignalCleanup::arm(path.constData());
        else
            error = errno;
    }
    if (fd < 0)
        throw FileError(QStringLiteral("cannot write ") + name, error);
    return FileHandle(fd, name, true);
}

} // namespace

bool permitsWriting(const QByteArray &path, const struct stat &status)
{
    if (::geteuid() == 0)
        return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

OutputTarget OutputTarget::standardOutput(int fd)
{
    return OutputTarget(FileHandle(fd, QStringLiteral("standard output"), false), {}, {});
}

OutputTarget OutputTarget::replacing(const QByteArray &path, mode_t creationMask)
{
    const QString name = describeFile(path);
    const QByteArray target = resolvedPath(path);
    const std::optional<struct stat> existing = statusIfAny(target, name);
    if (existing && S_ISDIR(existing->st_mode))
        throw FileError(QStringLiteral("cannot write ") + name, EISDIR);
    if (existing && !S_ISREG(existing->st_mode))
        return OutputTarget(openDirectly(target, name), {}, {});
    if (existing && !permitsWriting(target, *existing))
        throw FileError(QStringLiteral("cannot write ") + name, EACCES);
    checkFolderPermitsWriting(folderOf(target), name);

    QByteArray temporary = temporaryPathBeside(target);
    FileHandle handle = createTemporary(temporary, name); // fills in the name first
    OutputTarget output(std::move(handle), target, temporary);
    // The replacement keeps the old file's permissions and, where allowed, its owner.
    const int fd = output.m_handle.fd();
    const mode_t mode = existing ? (existing->st_mode & 07777) : (0666 & ~creationMask);
    if (::fchmod(fd, mode) != 0)
        throw FileError(QStringLiteral("cannot set the permissions of ") + name, errno);
    if (existing && (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()))
        (void)::fchown(fd, existing->st_uid, existing->st_gid);
    return output;
}

OutputTarget::OutputTarget(FileHandle handle, QByteArray finalPath, QByteArray temporaryPath)
    : m_handle(std::move(handle)), m_finalPath(std::move(finalPath)),
      m_temporaryPath(std::move(temporaryPath))
{
}

OutputTarget::OutputTarget(OutputTarget &&other) noexcept
    : m_handle(std::move(other.m_handle)), m_finalPath(std::exchange(other.m_finalPath, {})),
      m_temporaryPath(std::exchange(other.m_temporaryPath, {}))
{
}

OutputTarget::~OutputTarget()
{
    discard();
}

void OutputTarget::commit()
{
    try {
        m_handle.close();
    } catch (...) {
        discard();
        throw;
    }
    if (m_temporaryPath.isEmpty())
        return;
    const SignalCleanup::Deferral deferral;
    if (::rename(m_temporaryPath.constData(), m_finalPath.constData()) != 0) {
        const int error = errno;
        discard();
        throw FileError(QStringLiteral("cannot replace ") + m_handle.name(), error);
    }
    m_temporaryPath.clear();
    SignalCleanup::disarm();
}

void OutputTarget::discard()
{
    if (m_temporaryPath.isEmpty())
        return;
    const SignalCleanup::Deferral deferral;
    ::unlink(m_temporaryPath.constData());
    m_temporaryPath.clear();
    SignalCleanup::disarm();
}

} // namespace morvelle::cli

#include "OutputTarget.h"

#include "CliErrors.h"
#include "SignalCleanup.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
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

OutputTarget OutputTarget::replacing(const QString &path, mode_t creationMask)
{
    const QString name = describeFile(path);
    const QByteArray target = resolvedPath(QFile::encodeName(path));

    struct stat existing = {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (!exists && errno != ENOENT)
        throw FileError(QStringLiteral("cannot write ") + name, errno);
    if (exists && S_ISDIR(existing.st_mode))
        throw FileError(QStringLiteral("cannot write ") + name, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            throw FileError(QStringLiteral("cannot open ") + name, errno);
        return OutputTarget(FileHandle(fd, name, true), {}, {});
    }
    if (exists && !permitsWriting(target, existing))
        throw FileError(QStringLiteral("cannot write ") + name, EACCES);

    const QByteArray folder = folderOf(target);
    struct stat folderStatus = {};
    if (::stat(folder.constData(), &folderStatus) != 0)
        throw FileError(QStringLiteral("cannot write ") + name, errno);
    if (!permitsWriting(folder, folderStatus))
        throw FileError(QStringLiteral("cannot write ") + name, EACCES);

    // Hidden, and short enough for any file system even when the file's own name is not.
    QByteArray temporary =
        folder + "/." +
        fileNameOf(target).first(std::min<qsizetype>(fileNameOf(target).size(), 200)) +
        ".morvelle-XXXXXX";
    int fd = -1;
    int error = 0;
    {
        // A signal between creating the file and remembering it would leave the file behind.
        const SignalCleanup::Deferral deferral;
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd >= 0)
            SignalCleanup::arm(temporary.constData());
        else
            error = errno;
    }
    if (fd < 0)
        throw FileError(QStringLiteral("cannot write ") + name, error);
    OutputTarget output(FileHandle(fd, name, true), target, temporary);

    // The replacement keeps the old file's permissions and, where allowed, its owner.
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~creationMask);
    if (::fchmod(fd, mode) != 0)
        throw FileError(QStringLiteral("cannot set the permissions of ") + name, errno);
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()))
        (void)::fchown(fd, existing.st_uid, existing.st_gid);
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

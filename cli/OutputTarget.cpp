#include "OutputTarget.h"

#include "CliErrors.h"
#include "LinkTarget.h"
#include "SignalCleanup.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace morvelle::cli
{

namespace
{

QString cannotWrite(const QString &name)
{
    return QStringLiteral("cannot write ") + name;
}

std::optional<struct stat> statusIfAny(const QByteArray &path, const QString &name)
{
    struct stat status = {};
    if (::stat(path.constData(), &status) == 0)
        return status;
    if (errno != ENOENT)
        throw FileError(cannotWrite(name), errno);
    return std::nullopt;
}

// A device or FIFO (/dev/full, /dev/null, a named pipe) is written as it is.
FileHandle openDirectly(const QByteArray &path, const QString &name, int flags = 0)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | flags);
    if (fd < 0)
        throw FileError(QStringLiteral("cannot open ") + name, errno);
    return FileHandle(fd, name, true);
}

// A link in /proc names a file some process has open, such as our standard output; a regular
// file there is appended to, so that `-o /dev/stdout >> log` keeps what the log held.
FileHandle openThroughProc(const QByteArray &link, const QString &name)
{
    struct stat status = {};
    const bool regular = ::stat(link.constData(), &status) == 0 && S_ISREG(status.st_mode);
    return openDirectly(link, name, regular ? O_APPEND : 0);
}

void checkFolderPermitsWriting(const QByteArray &folder, const QString &name)
{
    struct stat status = {};
    if (::stat(folder.constData(), &status) != 0)
        throw FileError(cannotWrite(name), errno);
    if (!permitsWriting(folder, status))
        throw FileError(cannotWrite(name), EACCES);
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
        throw FileError(cannotWrite(name), error);
    return FileHandle(fd, name, true);
}

// 0 when the new file has the old one's owner and group, else why it could not get them.
int giveOwnerAndGroup(const FileHandle &file, const struct stat &old)
{
    const struct stat now = file.status();
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return 0;
    return ::fchown(file.fd(), old.st_uid, old.st_gid) == 0 ? 0 : errno;
}

// Where the owner may not be kept, the group still may be, if we are in it: then the group's
// access stays as it was.
void giveGroup(const FileHandle &file, const struct stat &old)
{
    (void)::fchown(file.fd(), uid_t(-1), old.st_gid);
}

void setMode(const FileHandle &file, mode_t mode)
{
    if (::fchmod(file.fd(), mode) != 0)
        throw FileError(QStringLiteral("cannot set the permissions of ") + file.name(), errno);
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
    return replacingFor(path, creationMask, Use::Output);
}

OutputTarget OutputTarget::replacingInPlace(const QByteArray &path, mode_t creationMask)
{
    return replacingFor(path, creationMask, Use::InPlace);
}

OutputTarget OutputTarget::replacingFor(const QByteArray &path, mode_t creationMask, Use use)
{
    const QString name = describeFile(path);
    const LinkTarget target = followLinks(path, name);
    if (target.throughProc && use == Use::InPlace)
        throw FileError(QStringLiteral("cannot replace %1: it is a link into /proc").arg(name));
    if (target.throughProc)
        return OutputTarget(openThroughProc(target.path, name), {}, {});
    const std::optional<struct stat> existing = statusIfAny(target.path, name);
    if (existing && S_ISDIR(existing->st_mode))
        throw FileError(cannotWrite(name), EISDIR);
    if (existing && !S_ISREG(existing->st_mode) && use == Use::InPlace)
        throw FileError(QStringLiteral("cannot replace %1: not a regular file").arg(name));
    if (existing && !S_ISREG(existing->st_mode))
        return OutputTarget(openDirectly(target.path, name), {}, {});
    if (existing && !permitsWriting(target.path, *existing))
        throw FileError(cannotWrite(name), EACCES);
    checkFolderPermitsWriting(folderOf(target.path), name);

    QByteArray temporary = temporaryPathBeside(target.path);
    FileHandle handle = createTemporary(temporary, name); // fills in the name first
    OutputTarget output(std::move(handle), target.path, temporary);
    if (!existing) {
        setMode(output.m_handle, 0666 & ~creationMask);
        return output;
    }
    // Giving a file to another owner or group clears its set-ID bits: the mode comes last.
    const int ownerError = giveOwnerAndGroup(output.m_handle, *existing);
    if (ownerError != 0 && use == Use::InPlace)
        throw FileError(QStringLiteral("cannot keep the owner and group of ") + name, ownerError);
    mode_t mode = existing->st_mode & 07777;
    if (ownerError != 0) {
        giveGroup(output.m_handle, *existing);
        mode &= ~mode_t(S_ISUID | S_ISGID); // they would run the program as the wrong user
    }
    setMode(output.m_handle, mode);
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

#pragma once

#include "FileHandle.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace morvelle::cli
{

// Where converted bytes go. A file is written whole or not at all: the bytes go to a temporary
// file beside it (beside the file a symbolic link points to, so the link stays a link, dangling
// or not), which replaces the file only at commit(); until then a signal or an early end removes
// it. The replacement gets the old file's owner and group, then its permissions. A device or FIFO
// (such as /dev/full) cannot be replaced and is written directly.
class OutputTarget
{
public:
    static OutputTarget standardOutput(int fd);
    // For -o. Throws FileError when the file or its folder may not be written; `creationMask` is
    // the process's umask, applied to a file that does not exist yet. An owner or group that may
    // not be given is not kept, and then neither are the set-user-ID and set-group-ID bits. A link
    // into /proc (-o /dev/stdout) is written directly, at the end of a regular file, as the
    // shell's own redirection of standard output would be.
    static OutputTarget replacing(const QByteArray &path, mode_t creationMask);
    // For --in-place: the same, but a file that cannot be replaced or that would change hands
    // (owner or group) is refused with a FileError.
    static OutputTarget replacingInPlace(const QByteArray &path, mode_t creationMask);

    OutputTarget(OutputTarget &&other) noexcept;
    OutputTarget &operator=(OutputTarget &&) = delete;
    OutputTarget(const OutputTarget &) = delete;
    OutputTarget &operator=(const OutputTarget &) = delete;
    ~OutputTarget();

    const FileHandle &handle() const { return m_handle; }
    // Throws FileError; the old file then stays as it was.
    void commit();

private:
    enum class Use { Output, InPlace };

    static OutputTarget replacingFor(const QByteArray &path, mode_t creationMask, Use use);
    OutputTarget(FileHandle handle, QByteArray finalPath, QByteArray temporaryPath);
    void discard();

    FileHandle m_handle;
    QByteArray m_finalPath;     // empty: written directly
    QByteArray m_temporaryPath; // empty: nothing to rename or remove
};

// Whether we may write a file or into a folder. Root may write anything, but a read-only bit is
// the owner's wish, so for root a file or folder without any write bit counts as read-only.
bool permitsWriting(const QByteArray &path, const struct stat &status);

} // namespace morvelle::cli

/*
 * Looks at inputs without opening them, and opens them later by one of two routes. examineInput()
 * keeps the stat result with the path and display name; openInput() and openWithoutWaiting() use
 * that record, and isSameFile() compares two such results.
 */
#include "InputFile.h"

#include "CliErrors.h"

#include <cerrno>
#include <fcntl.h>

namespace morvelle::cli
{

namespace
{

FileHandle openNamed(const InputFile &input, int flags)
{
    const int fd = ::open(input.path.constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        throw FileError(QStringLiteral("cannot open ") + input.name, errno);
    return FileHandle(fd, input.name, true);
}

} // namespace

InputFile examineInput(const QByteArray &path, int standardInput)
{
    InputFile input{path, describeFile(path), {}};
    const bool isStandardInput = path == "-";
    const int result = isStandardInput ? ::fstat(standardInput, &input.status)
                                       : ::stat(path.constData(), &input.status);
    if (result != 0) {
        const QString action =
            isStandardInput ? QStringLiteral("cannot read ") : QStringLiteral("cannot open ");
        throw FileError(action + input.name, errno);
    }
    // stat() succeeds on a folder, so the error is supplied by hand.
    if (S_ISDIR(input.status.st_mode))
        throw FileError(QStringLiteral("cannot read ") + input.name, EISDIR);
    return input;
}

FileHandle openInput(const InputFile &input, int standardInput)
{
    // Not owned, so the handle's end leaves standard input open.
    if (input.path == "-")
        return FileHandle(standardInput, input.name, false);
    return openNamed(input, 0);
}

FileHandle openWithoutWaiting(const InputFile &input)
{
    // With O_NONBLOCK, opening a FIFO for reading returns at once.
    return openNamed(input, O_NONBLOCK);
}

// Device and inode together identify a file, so hard links and different spellings of a path
// match.
bool isSameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace morvelle::cli

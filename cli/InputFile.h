#pragma once

#include "FileHandle.h"

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

namespace morvelle::cli
{

// An input as it was when the program looked at it, before reading any: the file it is, so that
// an output that is also an input is refused before anything is written, while only one input at
// a time is open (there may be more inputs than a process may open files).
struct InputFile {
    QByteArray path; // "-": standard input
    QString name;    // as messages call it
    struct stat status;
};

// Throws FileError when the file is missing or a folder, or standard input was closed.
InputFile examineInput(const QByteArray &path, int standardInput);

// Opens it when its turn comes, as a shell would (a FIFO waits for a writer); standard input is
// used as it is. Throws FileError.
FileHandle openInput(const InputFile &input, int standardInput);
// Opens a named file without ever waiting, for --in-place, which takes regular files only: the
// caller checks what the open file is. Throws FileError.
FileHandle openWithoutWaiting(const InputFile &input);

bool isSameFile(const struct stat &one, const struct stat &other);

} // namespace morvelle::cli

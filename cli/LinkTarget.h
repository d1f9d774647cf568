#pragma once

#include <QByteArray>
#include <QString>

namespace morvelle::cli
{

// Where writing a path goes: the name at the end of its symbolic links, followed one by one so
// that a link whose file does not exist yet still leads there, and replacing that file keeps the
// links. A link in /proc (/dev/stdout, /proc/self/fd/1) names an open file, not a place in a
// folder: it is not followed further.
struct LinkTarget {
    QByteArray path;          // no link at its end; perhaps nothing there yet
    bool throughProc = false; // then `path` is that link in /proc
};

// Throws FileError "cannot write NAME: Too many levels of symbolic links" for a loop.
LinkTarget followLinks(const QByteArray &path, const QString &name);

// The folder that holds `path`, and the last name in it.
QByteArray folderOf(const QByteArray &path);
QByteArray fileNameOf(const QByteArray &path);

} // namespace morvelle::cli

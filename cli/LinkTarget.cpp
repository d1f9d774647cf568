/*
 * Finds where a write to a path should land by resolving the symbolic links at its end one at a
 * time. Each pass looks at the current name with lstat(), stops at a non-link or at a link in
 * procfs, and otherwise puts the link's text in its place. Folder and file name are split
 * textually.
 */
#include "LinkTarget.h"

#include "CliErrors.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace morvelle::cli
{

namespace
{

constexpr int kMostLinks = 40; // as many as Linux follows in one path

bool isInProc(const QByteArray &folder)
{
#ifdef __linux__
    struct statfs info = {};
    return ::statfs(folder.constData(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
#else
    (void)folder; // elsewhere /dev/fd/N is a device, written as it is
    return false;
#endif
}

QByteArray linkText(const QByteArray &link, const QString &name)
{
    char text[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), text, sizeof text);
    if (length < 0)
        throw FileError(QStringLiteral("cannot write ") + name, errno);
    // readlink() cuts long text without an error, so a completely full buffer counts as truncated.
    if (size_t(length) == sizeof text)
        throw FileError(QStringLiteral("cannot write ") + name, ENAMETOOLONG);
    return QByteArray(text, length);
}

} // namespace

LinkTarget followLinks(const QByteArray &path, const QString &name)
{
    QByteArray current = path;
    // A chain of 40 links needs a 41st pass to find its end; a 41st link ends in ELOOP.
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        struct stat status = {};
        // Missing, or not reachable: what comes next reports it.
        if (::lstat(current.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return {current, false};
        if (isInProc(folderOf(current)))
            return {current, true};
        const QByteArray text = linkText(current, name);
        // A relative text counts from the link's own folder: `a/b` pointing to `../c` becomes
        // `a/../c`.
        current = text.startsWith('/') ? text : folderOf(current) + '/' + text;
    }
    throw FileError(QStringLiteral("cannot write ") + name, ELOOP);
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

} // namespace morvelle::cli

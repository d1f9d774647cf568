#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <sys/stat.h>

// Runs the built morvelle-convert the way a shell would, and looks at what it left behind.
namespace cliharness
{

struct Run {
    int exitCode = -1;
    bool killedBySignal = false; // then exitCode is the signal's number
    QByteArray out;
    QByteArray err;
};

QString programPath();

// Runs the program in `folder` with `input` on its standard input.
Run run(const QStringList &arguments, const QString &folder, const QByteArray &input = {});
// Starts it with standard input kept open, for tests that interrupt it.
void start(QProcess &process, const QStringList &arguments, const QString &folder);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Every name in the folder, sorted: shows a leftover temporary file at once.
QStringList entries(const QString &folder);
struct stat statusOf(const QString &path);
// Waits until the folder holds a name that is not in `before` (a temporary file).
bool waitForNewEntry(const QString &folder, const QStringList &before, int timeoutMs = 10000);

} // namespace cliharness

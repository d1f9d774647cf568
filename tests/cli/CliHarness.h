#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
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

// Runs in the child between fork and exec, after its signals are back to their defaults and core
// dumps are off: only async-signal-safe calls (signal(), setrlimit(), setuid()...).
using ChildSetUp = std::function<void()>;

QString programPath();

// Runs the program in `folder` with `input` on its standard input.
Run run(const QStringList &arguments, const QString &folder, const QByteArray &input = {},
        const ChildSetUp &setUp = {});
// Runs it through bash, which hands it `arguments` byte for byte (names that are not UTF-8 too)
// and applies `redirections` ("<&-", ">>out.txt") as a shell user would write them.
Run runInShell(const QList<QByteArray> &arguments, const QByteArray &redirections,
               const QString &folder, const QByteArray &input = {}, const ChildSetUp &setUp = {});
// Starts it with standard input kept open, for tests that interrupt it.
void start(QProcess &process, const QStringList &arguments, const QString &folder,
           const ChildSetUp &setUp = {});

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Every name in the folder, sorted: shows a leftover temporary file at once.
QStringList entries(const QString &folder);
struct stat statusOf(const QString &path);
// Waits until the folder holds a name that is not in `before` (a temporary file).
bool waitForNewEntry(const QString &folder, const QStringList &before, int timeoutMs = 10000);

} // namespace cliharness

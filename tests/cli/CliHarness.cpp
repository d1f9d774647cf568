/*
 * Starts a program as a child in a given folder, with signals and limits put in a known state,
 * feeds it input and collects its output and exit status. Direct runs and runs through bash share
 * the same start and finish steps, so they differ only in how arguments and redirections reach the
 * program. The remaining helpers read and write the files around a run.
 */
#include "CliHarness.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <sys/resource.h>

namespace cliharness
{

namespace
{

// A test run in the background (where the shell ignores SIGINT) or under nohup must still see
// the program's own handling of every signal; and a signal that dumps core leaves no core file
// among the names a test compares.
void resetChild()
{
    // Ignored signals stay ignored across exec, so they are reset before it. The call fails for
    // SIGKILL and SIGSTOP, which cannot be changed anyway.
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
        ::signal(signalNumber, SIG_DFL);
    // The mask of blocked signals survives exec too.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

void startProgram(QProcess &process, const QString &program, const QStringList &arguments,
                  const QString &folder, const ChildSetUp &setUp)
{
    process.setWorkingDirectory(folder);
    // The function is captured by copy because the process object keeps the modifier after this
    // call returns. It runs after the reset, so a test can override those defaults.
    process.setChildProcessModifier([setUp] {
        resetChild();
        if (setUp)
            setUp();
    });
    process.start(program, arguments);
    process.waitForStarted();
}

Run finish(QProcess &process, const QByteArray &input)
{
    process.write(input);
    // Without this a program reading standard input would never see its end.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    Run result;
    result.killedBySignal = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// $'...' keeps every byte; printable ASCII stays readable in a failing test's output.
QString shellQuoted(const QByteArray &bytes)
{
    QString quoted = QStringLiteral("$'");
    for (const char byte : bytes) {
        const uchar code = uchar(byte);
        // A quote or backslash would end or alter the quoting, so a'b becomes $'a\x27b'. Bash
        // reads at most two hex digits here, so a digit that follows stays separate.
        if (code >= 0x20 && code < 0x7F && byte != '\'' && byte != '\\')
            quoted += QLatin1Char(byte);
        else
            quoted += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
    }
    return quoted + QLatin1Char('\'');
}

} // namespace

QString programPath()
{
    return QStringLiteral(MORVELLE_CONVERT_PROGRAM);
}

void start(QProcess &process, const QStringList &arguments, const QString &folder,
           const ChildSetUp &setUp)
{
    startProgram(process, programPath(), arguments, folder, setUp);
}

Run run(const QStringList &arguments, const QString &folder, const QByteArray &input,
        const ChildSetUp &setUp)
{
    QProcess process;
    start(process, arguments, folder, setUp);
    return finish(process, input);
}

Run runInShell(const QList<QByteArray> &arguments, const QByteArray &redirections,
               const QString &folder, const QByteArray &input, const ChildSetUp &setUp)
{
    // With exec the program replaces bash, so the exit code or signal seen is its own.
    QString script = QStringLiteral("exec ") + shellQuoted(QFile::encodeName(programPath()));
    for (const QByteArray &argument : arguments)
        script += QLatin1Char(' ') + shellQuoted(argument);
    // Left unquoted so that bash acts on it.
    script += QLatin1Char(' ') + QString::fromUtf8(redirections);
    QProcess process;
    startProgram(process, QStringLiteral("bash"), {QStringLiteral("-c"), script}, folder, setUp);
    return finish(process, input);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read ") + QFile::encodeName(path) + '>';
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QStringList entries(const QString &folder)
{
    // Hidden and System add dot files and dangling links, which would otherwise go unseen.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat statusOf(const QString &path)
{
    // lstat describes a link itself, not its target; for a missing path the zeros remain.
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

bool waitForNewEntry(const QString &folder, const QStringList &before, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Whole lists are compared, so the earlier one must come from entries(), in the same
        // order.
        if (entries(folder) != before)
            return true;
        QThread::msleep(1);
    }
    return false;
}

} // namespace cliharness

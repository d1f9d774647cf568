#include "CliHarness.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace cliharness
{

QString programPath()
{
    return QStringLiteral(MORVELLE_CONVERT_PROGRAM);
}

void start(QProcess &process, const QStringList &arguments, const QString &folder)
{
    process.setWorkingDirectory(folder);
    process.start(programPath(), arguments);
    process.waitForStarted();
}

Run run(const QStringList &arguments, const QString &folder, const QByteArray &input)
{
    QProcess process;
    start(process, arguments, folder);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    Run result;
    result.killedBySignal = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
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
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat statusOf(const QString &path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

bool waitForNewEntry(const QString &folder, const QStringList &before, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (entries(folder) != before)
            return true;
        QThread::msleep(1);
    }
    return false;
}

} // namespace cliharness

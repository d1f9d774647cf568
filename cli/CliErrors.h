#pragma once

#include "ArgumentText.h"

#include <QByteArrayView>
#include <QString>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace morvelle::cli
{

// How messages name the program.
inline const QString kProgramName = QStringLiteral("morvelle-convert");

// The command line itself is wrong; exit status 2.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// An input, output or conversion failed; exit status 1. The message names the file and why.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const QString &message) : std::runtime_error(message.toStdString()) {}
    // "cannot open 'x.txt': No such file or directory", from the errno of the failed call.
    FileError(const QString &action, int errorNumber)
        : FileError(action + QStringLiteral(": ") +
                    QString::fromLocal8Bit(std::strerror(errorNumber)))
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

// Whoever read our standard output has gone away: stop quietly.
class BrokenPipe : public std::runtime_error
{
public:
    BrokenPipe() : std::runtime_error("broken pipe") {}
};

// How a file is named in messages: its name's bytes, shown as displayText() shows them.
inline QString describeFile(QByteArrayView path)
{
    return path == "-" ? QStringLiteral("standard input")
                       : QLatin1Char('\'') + displayText(path) + QLatin1Char('\'');
}

} // namespace morvelle::cli

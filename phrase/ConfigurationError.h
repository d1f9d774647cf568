#pragma once

#include <QString>
#include <stdexcept>

namespace morvelle::phrase
{

// A configuration or one of its dictionaries could not be loaded. Names the file, and the line
// where the fault is on one (0 when it is not); the message says the rest.
class ConfigurationError : public std::runtime_error
{
public:
    ConfigurationError(const QString &fileName, qsizetype line, const QString &reason)
        : std::runtime_error(describe(fileName, line, reason).toStdString()), m_fileName(fileName),
          m_line(line), m_reason(reason)
    {
    }

    QString fileName() const { return m_fileName; }
    qsizetype line() const { return m_line; }
    QString reason() const { return m_reason; }
    // "FILE:LINE: reason" or "FILE: reason".
    QString message() const { return QString::fromStdString(what()); }

private:
    static QString describe(const QString &fileName, qsizetype line, const QString &reason)
    {
        return line > 0 ? QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(reason)
                        : QStringLiteral("%1: %2").arg(fileName, reason);
    }

    QString m_fileName;
    qsizetype m_line;
    QString m_reason;
};

} // namespace morvelle::phrase

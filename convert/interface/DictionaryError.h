#pragma once

#include <QString>
#include <stdexcept>

namespace morvelle
{

// A dictionary that could not be loaded; carries the dictionary's name so callers can say which.
class DictionaryError : public std::runtime_error
{
public:
    DictionaryError(const QString &dictionaryName, const QString &message)
        : std::runtime_error(message.toStdString()), m_dictionaryName(dictionaryName)
    {
    }

    QString dictionaryName() const { return m_dictionaryName; }
    QString message() const { return QString::fromStdString(what()); }

private:
    QString m_dictionaryName;
};

} // namespace morvelle

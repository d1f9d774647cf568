#pragma once

#include "ConversionTable.h"

#include <QByteArrayView>
#include <QString>

namespace morvelle
{

// One direction's dictionary: its decoded text and the lookup table built from it.
class Dictionary
{
public:
    // Both throw DictionaryError; a dictionary object always holds a valid dictionary.
    static Dictionary fromGbkBytes(const QString &name, QByteArrayView bytes);
    // Reads the dictionary embedded in the program under the given name ("JF" or "FJ").
    static Dictionary fromResource(const QString &name);

    const QString &name() const { return m_name; }
    const QString &text() const { return m_text; }
    const ConversionTable &table() const { return m_table; }

private:
    Dictionary(QString name, QString text);

    QString m_name;
    QString m_text;
    ConversionTable m_table;
};

} // namespace morvelle

#pragma once

#include "CharacterLexicon.h"
#include "CharacterTable.h"

#include <QByteArrayView>
#include <QString>

namespace morvelle
{

// One built-in character dictionary ("JF" or "FJ"): its decoded text, its entries and the lookup
// table built from them.
class CharacterDictionary
{
public:
    // Both throw DictionaryError; a dictionary object always holds a valid dictionary.
    static CharacterDictionary fromGbkBytes(const QString &name, QByteArrayView bytes);
    // Reads the dictionary embedded in the program under the given name ("JF" or "FJ").
    static CharacterDictionary fromResource(const QString &name);

    const QString &name() const { return m_name; }
    const QString &text() const { return m_text; }
    const CharacterLexicon &lexicon() const { return m_lexicon; }
    const CharacterTable &table() const { return m_table; }

private:
    CharacterDictionary(QString name, QString text, CharacterLexicon lexicon);

    QString m_name;
    QString m_text;
    CharacterLexicon m_lexicon;
    CharacterTable m_table;
};

} // namespace morvelle

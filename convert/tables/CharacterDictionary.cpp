/*
 * Builds a character dictionary from GBK bytes: decode, parse into entries, then derive the lookup
 * table. Bad bytes or entries throw before the constructor is reached.
 */
#include "CharacterDictionary.h"

#include "DictionaryError.h"
#include "GbkCodec.h"

#include <QFile>

namespace morvelle
{

// The table is built from the member m_lexicon, as the parameter has been moved from by then;
// m_lexicon must therefore stay declared before m_table.
CharacterDictionary::CharacterDictionary(QString name, QString text, CharacterLexicon lexicon)
    : m_name(std::move(name)), m_text(std::move(text)), m_lexicon(std::move(lexicon)),
      m_table(CharacterTable::fromLexicon(m_lexicon))
{
}

CharacterDictionary CharacterDictionary::fromGbkBytes(const QString &name, QByteArrayView bytes)
{
    std::optional<QString> text = decodeGbk(bytes);
    if (!text)
        throw DictionaryError(
            name,
            QStringLiteral("Dictionary %1 is damaged: its bytes are not valid GBK").arg(name));
    // The parsed pairs hold copies of the units, so the text can be moved away afterwards.
    CharacterLexicon lexicon = CharacterLexicon::parse(name, *text);
    return CharacterDictionary(name, std::move(*text), std::move(lexicon));
}

CharacterDictionary CharacterDictionary::fromResource(const QString &name)
{
    QFile resource(QStringLiteral(":/dat/") + name);
    if (!resource.open(QIODevice::ReadOnly))
        throw DictionaryError(name, QStringLiteral("Resource %1 not found").arg(name));
    return fromGbkBytes(name, resource.readAll());
}

} // namespace morvelle

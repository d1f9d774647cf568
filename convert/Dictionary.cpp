/*
 * Loads a dictionary in stages, from resource to GBK bytes to decoded text to lookup table, with a
 * DictionaryError when the resource cannot be opened or the bytes do not decode.
 */
#include "Dictionary.h"

#include "DictionaryError.h"
#include "DictionaryText.h"
#include "GbkCodec.h"

#include <QFile>

namespace morvelle
{

// The table is built from the member m_text, because the parameter has been moved from; m_text
// must stay declared before m_table.
Dictionary::Dictionary(QString name, QString text)
    : m_name(std::move(name)), m_text(std::move(text)),
      m_table(ConversionTable::fromDictionaryText(m_text))
{
}

Dictionary Dictionary::fromGbkBytes(const QString &name, QByteArrayView bytes)
{
    std::optional<QString> text = decodeGbk(bytes);
    if (!text)
        throw DictionaryError(
            name,
            QStringLiteral("Dictionary %1 is damaged: its bytes are not valid GBK").arg(name));
    // Must come before construction, as the table builder expects validated text.
    validateDictionaryText(name, *text);
    return Dictionary(name, std::move(*text));
}

Dictionary Dictionary::fromResource(const QString &name)
{
    QFile resource(QStringLiteral(":/dat/") + name);
    if (!resource.open(QIODevice::ReadOnly))
        throw DictionaryError(name, QStringLiteral("Resource %1 not found").arg(name));
    return fromGbkBytes(name, resource.readAll());
}

} // namespace morvelle

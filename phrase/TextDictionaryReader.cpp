#include "TextDictionaryReader.h"

#include "ConfigurationError.h"
#include "DictionaryLines.h"

#include <QHash>

namespace morvelle::phrase
{

namespace
{

LexiconEntry parseEntry(QByteArrayView content, const QString &fileName, qsizetype lineNumber)
{
    const qsizetype tab = content.indexOf('\t');
    if (tab < 0)
        throw ConfigurationError(fileName, lineNumber, QStringLiteral("no tab after the key"));
    LexiconEntry entry;
    entry.key = content.first(tab).toByteArray();
    for (const QByteArray &value : content.sliced(tab + 1).toByteArray().split(' '))
        entry.values.push_back(value);
    if (const QString fault = Lexicon::faultIn(entry); !fault.isEmpty())
        throw ConfigurationError(fileName, lineNumber, fault);
    return entry;
}

} // namespace

Lexicon readTextDictionary(QByteArrayView bytes, const QString &fileName)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    std::vector<LexiconEntry> entries;
    QHash<QByteArray, qsizetype> lineOfKey;
    forEachDictionaryLine(bytes, [&](QByteArrayView content, qsizetype lineNumber) {
        LexiconEntry entry = parseEntry(content, fileName, lineNumber);
        if (const auto seen = lineOfKey.constFind(entry.key); seen != lineOfKey.cend()) {
            throw ConfigurationError(fileName, lineNumber,
                                     QStringLiteral("duplicate key \"%1\" (first on line %2)")
                                         .arg(QString::fromUtf8(entry.key))
                                         .arg(*seen));
        }
        lineOfKey.insert(entry.key, lineNumber);
        entries.push_back(std::move(entry));
    });
    return Lexicon(std::move(entries));
}

} // namespace morvelle::phrase

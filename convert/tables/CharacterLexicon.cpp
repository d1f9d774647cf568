/*
 * Checks dictionary text and splits it into key and replacement pairs. The first malformed entry
 * throws, so a lexicon is built only from text that passed as a whole.
 */
#include "CharacterLexicon.h"

#include "DictionaryError.h"

namespace morvelle
{

namespace
{

// Each side of an entry is a single UTF-16 unit, so half of a surrogate pair can't stand for a
// character. The lower bound also rejects a comma (44) that has slipped into a key's or
// replacement's place.
bool isDictionaryCharacter(QChar c)
{
    return c.unicode() > kHighestPlainCode && !c.isSurrogate();
}

QString describeEntry(qsizetype index, QStringView entry)
{
    return QStringLiteral("entry %1 (\"%2\")").arg(index + 1).arg(entry.toString());
}

} // namespace

CharacterLexicon CharacterLexicon::parse(const QString &dictionaryName, QStringView text)
{
    const QString prefix = QStringLiteral("Dictionary %1 is damaged: ").arg(dictionaryName);
    if (text.isEmpty())
        throw DictionaryError(dictionaryName, prefix + QStringLiteral("it holds no entries"));
    // Once this holds, each mid() below yields three full units, so entry[0] to entry[2] exist.
    if (text.size() % kEntryLength != 0)
        throw DictionaryError(dictionaryName,
                              prefix + QStringLiteral("its length of %1 characters is not a whole "
                                                      "number of entries")
                                           .arg(text.size()));
    std::vector<CharacterPair> pairs;
    pairs.reserve(size_t(text.size() / kEntryLength));
    for (qsizetype start = 0; start < text.size(); start += kEntryLength) {
        const QStringView entry = text.mid(start, kEntryLength);
        const bool wellFormed = isDictionaryCharacter(entry[0]) &&
                                isDictionaryCharacter(entry[1]) && entry[2] == kEntrySeparator;
        // Entries are counted from 1 in the message: a bad one at start 6 has index 2 and is
        // reported as entry 3.
        if (!wellFormed)
            throw DictionaryError(dictionaryName,
                                  prefix + describeEntry(start / kEntryLength, entry) +
                                      QStringLiteral(" is not a key, a replacement and a comma"));
        pairs.push_back({entry[0].unicode(), entry[1].unicode()});
    }
    return CharacterLexicon(std::move(pairs));
}

} // namespace morvelle

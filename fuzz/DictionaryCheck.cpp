#include "DictionaryCheck.h"

#include "CharacterDictionary.h"
#include "CharacterTableConverter.h"
#include "DictionaryError.h"
#include "GbkCodec.h"
#include "StreamConverter.h"
#include "StreamError.h"
#include "TextConversion.h"

#include <array>
#include <exception>

namespace morvelle
{

namespace
{

const QString kName = QStringLiteral("JF");

bool isDictionaryCharacter(char16_t c)
{
    return c > kHighestPlainCode && !QChar::isSurrogate(c);
}

// The entries must be the text, entry by entry, and each a pair of dictionary characters.
QString checkShape(const CharacterDictionary &dictionary)
{
    const QString &text = dictionary.text();
    const std::vector<CharacterPair> &pairs = dictionary.lexicon().pairs();
    if (pairs.empty() || text.size() != qsizetype(pairs.size()) * kEntryLength)
        return QStringLiteral("accepted %1 entries from a text of %2 units")
            .arg(pairs.size())
            .arg(text.size());
    for (std::size_t index = 0; index < pairs.size(); ++index) {
        const qsizetype at = qsizetype(index) * kEntryLength;
        const CharacterPair &pair = pairs[index];
        if (!isDictionaryCharacter(pair.key) || !isDictionaryCharacter(pair.replacement) ||
            text[at] != QChar(pair.key) || text[at + 1] != QChar(pair.replacement) ||
            text[at + 2] != kEntrySeparator)
            return QStringLiteral("accepted a malformed entry at unit %1").arg(at);
    }
    return {};
}

// Every UTF-16 code unit once, so one conversion exercises the whole table.
const QString &everyUnit()
{
    static const QString units = [] {
        QString all(0x10000, Qt::Uninitialized);
        for (qsizetype unit = 0; unit < all.size(); ++unit)
            all[unit] = QChar(static_cast<char16_t>(unit));
        return all;
    }();
    return units;
}

// What each unit must become, worked out from the entries alone: the first entry of a key decides.
std::array<char16_t, 0x10000> expectedUnits(const CharacterLexicon &lexicon)
{
    std::array<char16_t, 0x10000> expected{};
    std::array<bool, 0x10000> seen{};
    for (std::size_t unit = 0; unit < expected.size(); ++unit)
        expected[unit] = static_cast<char16_t>(unit);
    for (const CharacterPair &pair : lexicon.pairs()) {
        if (!seen[pair.key])
            expected[pair.key] = pair.replacement;
        seen[pair.key] = true;
    }
    return expected;
}

QString checkConversion(const CharacterDictionary &dictionary)
{
    const CharacterTableConverter converter(dictionary.table());
    const QString converted = convertText(converter, everyUnit());
    if (converted.size() != everyUnit().size())
        return QStringLiteral("conversion changed the length to %1").arg(converted.size());
    const std::array<char16_t, 0x10000> expected = expectedUnits(dictionary.lexicon());
    for (qsizetype unit = 0; unit < converted.size(); ++unit) {
        if (converted[unit].unicode() != expected[unit])
            return QStringLiteral("U+%1 became U+%2, expected U+%3")
                .arg(unit, 4, 16, QLatin1Char('0'))
                .arg(converted[unit].unicode(), 4, 16, QLatin1Char('0'))
                .arg(expected[unit], 4, 16, QLatin1Char('0'));
    }
    QString inPlace = everyUnit();
    auto *units = reinterpret_cast<char16_t *>(inPlace.data());
    dictionary.table().convert(units, units, inPlace.size());
    if (inPlace != converted)
        return QStringLiteral("in-place conversion differs from conversion into a new string");
    return {};
}

// The byte converter with this dictionary: its direct UTF-8 path must meet characters whose UTF-8
// length changes (a fuzzed key may be two bytes long and its replacement three), whole and cut
// into single bytes, and agree with converting the decoded text.
QString checkByteConversion(const CharacterDictionary &dictionary)
{
    const auto converter = std::make_shared<CharacterTableConverter>(dictionary.table());
    // The first entries are enough, and keep a run short.
    const QString sample = QStringLiteral("Aa\r\n") + dictionary.text().left(kEntryLength * 200) +
                           QStringLiteral(" z\n");
    const QByteArray expected = convertText(*converter, sample).toUtf8();
    const QByteArray input = sample.toUtf8();
    try {
        if (convertBytes(input, converter) != expected)
            return QStringLiteral("UTF-8 byte conversion differs from converting the text");
        StreamConverter stream(converter, Encoding::utf8(), Encoding::utf8());
        QByteArray streamed;
        for (qsizetype at = 0; at < input.size(); ++at)
            stream.convert(input.sliced(at, 1), streamed);
        stream.finish(streamed);
        if (streamed != expected)
            return QStringLiteral("UTF-8 fed byte by byte differs from converting the text");
    } catch (const StreamError &error) {
        return QStringLiteral("valid UTF-8 rejected: ") + error.message();
    }
    return {};
}

QString checkDictionary(const CharacterDictionary &dictionary, QByteArrayView bytes)
{
    if (dictionary.name() != kName)
        return QStringLiteral("the dictionary is named \"%1\"").arg(dictionary.name());
    if (const QString fault = checkShape(dictionary); !fault.isEmpty())
        return fault;
    // The text must be exactly what the bytes say: no substituted or dropped character.
    if (encodeGbk(dictionary.text()) != bytes.toByteArray())
        return QStringLiteral("the text does not encode back to the bytes it was loaded from");
    if (const QString fault = checkConversion(dictionary); !fault.isEmpty())
        return fault;
    return checkByteConversion(dictionary);
}

} // namespace

QString checkDictionaryBytes(QByteArrayView bytes)
{
    try {
        return checkDictionary(CharacterDictionary::fromGbkBytes(kName, bytes), bytes);
    } catch (const DictionaryError &error) {
        if (error.dictionaryName() != kName)
            return QStringLiteral("error names dictionary \"%1\"").arg(error.dictionaryName());
        if (error.message().isEmpty())
            return QStringLiteral("error without a message");
        return {};
    } catch (const std::exception &error) {
        return QStringLiteral("unexpected exception: %1").arg(QString::fromLocal8Bit(error.what()));
    }
}

} // namespace morvelle

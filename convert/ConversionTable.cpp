/*
 * Builds a replacement array for all 65,536 UTF-16 units from dictionary text, first mapping each
 * unit to itself and then applying the entries.
 */
#include "ConversionTable.h"

#include "DictionaryText.h"

#include <bitset>

namespace morvelle
{

namespace
{

template <typename Units> bool keepsAsciiAndSurrogates(const Units &units)
{
    // A replacement that is half a surrogate pair fails the test, as does an ASCII unit that
    // changes: 0x41 must give 0x41.
    const auto isSurrogate = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; };
    for (char32_t unit = 0; unit < units.size(); ++unit) {
        const char16_t mapped = units[unit];
        const bool mustStay = unit < 0x80 || isSurrogate(unit);
        if (mustStay ? mapped != unit : isSurrogate(mapped))
            return false;
    }
    return true;
}

} // namespace

ConversionTable::ConversionTable(std::shared_ptr<const Units> units)
    : m_units(std::move(units)), m_suitsUtf8Transcoding(keepsAsciiAndSurrogates(*m_units))
{
}

ConversionTable ConversionTable::fromDictionaryText(QStringView text)
{
    auto units = std::make_shared<Units>();
    for (std::size_t unit = 0; unit < units->size(); ++unit)
        (*units)[unit] = static_cast<char16_t>(unit);

    std::bitset<0x10000> seen;
    // An entry is read as its key followed by its replacement; the bound keeps start + 1 inside
    // the text, so empty text leaves the identity.
    for (qsizetype start = 0; start + 1 < text.size(); start += kEntryLength) {
        const char16_t key = text[start].unicode();
        if (seen.test(key))
            continue;
        seen.set(key);
        (*units)[key] = text[start + 1].unicode();
    }
    return ConversionTable(std::move(units));
}

} // namespace morvelle

#include "ConversionTable.h"

#include "DictionaryText.h"

#include <bitset>

namespace morvelle
{

ConversionTable ConversionTable::fromDictionaryText(QStringView text)
{
    auto units = std::make_shared<Units>();
    for (std::size_t unit = 0; unit < units->size(); ++unit)
        (*units)[unit] = static_cast<char16_t>(unit);

    std::bitset<0x10000> seen;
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

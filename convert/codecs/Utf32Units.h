#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>
#include <type_traits>

namespace morvelle::utf32
{

// A UTF-32 unit is a character unless it is a surrogate half or past U+10FFFF. Qt's decoder
// lets both through (0x110000 as U+DC00 twice, D800 as a lone half), so they are judged here.
constexpr bool isCharacter(char32_t unit)
{
    return unit <= 0x10FFFF && (unit < 0xD800 || unit > 0xDFFF);
}

inline char32_t unitAt(const char *bytes, bool littleEndian)
{
    const auto *at = reinterpret_cast<const uchar *>(bytes);
    return littleEndian ? char32_t(at[0] | (at[1] << 8) | (at[2] << 16) | (char32_t(at[3]) << 24))
                        : char32_t((char32_t(at[0]) << 24) | (at[1] << 16) | (at[2] << 8) | at[3]);
}

// The offset of the first whole unit of `bytes` that is no character, or -1. Eight units are
// judged together without a branch, so that the scan costs little beside Qt's decoder.
inline qsizetype firstInvalidUnit(QByteArrayView bytes, bool littleEndian)
{
    const auto scan = [&](auto little) -> qsizetype {
        qsizetype at = 0;
        for (; at + 32 <= bytes.size(); at += 32) {
            bool bad = false;
            for (int k = 0; k < 32; k += 4)
                bad |= !isCharacter(unitAt(bytes.data() + at + k, little));
            if (bad)
                break;
        }
        for (; at + 4 <= bytes.size(); at += 4) {
            if (!isCharacter(unitAt(bytes.data() + at, little)))
                return at;
        }
        return -1;
    };
    return littleEndian ? scan(std::true_type()) : scan(std::false_type());
}

// The index of the first surrogate half in `units` that is not one of a pair, or -1: UTF-32
// cannot hold it (Qt's encoder would write U+FFFD without a word). Sixteen units without a
// surrogate are passed over together.
inline qsizetype firstLoneSurrogate(QStringView units)
{
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (i + 16 <= units.size()) {
            bool any = false;
            for (qsizetype k = 0; k < 16; ++k)
                any |= units[i + k].isSurrogate();
            if (!any) {
                i += 15;
                continue;
            }
        }
        if (!units[i].isSurrogate())
            continue;
        if (units[i].isHighSurrogate() && i + 1 < units.size() && units[i + 1].isLowSurrogate())
            ++i;
        else
            return i;
    }
    return -1;
}

} // namespace morvelle::utf32

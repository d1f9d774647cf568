#include "LegacyLaneTable.h"

#include <cstring>

namespace morvelle::phrase
{

namespace
{

constexpr LegacyLaneTable::Entry kStopEntry{0, LegacyLaneTable::kStop};

// The character of a value of one character in a CharEntry (UTF-8, little-endian, its length
// above), which is never supplementary.
char32_t valueCodePoint(std::uint32_t entry)
{
    const std::uint32_t length = (entry >> format::kCharLengthShift) & 3;
    const std::uint32_t b0 = entry & 0xFF;
    const std::uint32_t b1 = (entry >> 8) & 0x3F;
    const std::uint32_t b2 = (entry >> 16) & 0x3F;
    if (length == 1)
        return b0;
    if (length == 2)
        return ((b0 & 0x1F) << 6) | b1;
    return ((b0 & 0x0F) << 12) | (b1 << 6) | b2;
}

// Whether two hold the same bytes, whatever marks they carry.
bool sameBytes(EncodedCharacter a, EncodedCharacter b)
{
    constexpr std::uint64_t kBytes = 0xFFFFFFFFull | EncodedCharacter::kLengthBits;
    return (a.value() & kBytes) == (b.value() & kBytes);
}

// The first two bytes, in order.
std::uint16_t firstTwoBytes(EncodedCharacter character)
{
    uchar bytes[4];
    character.writeTo(bytes);
    std::uint16_t two;
    std::memcpy(&two, bytes, 2);
    return two;
}

} // namespace

LegacyLaneTable::LegacyLaneTable(const FusedLaneTable &lane, const LegacyLaneCodes &codes)
    : m_entries(size_t(codes.keyCount) + 1, kStopEntry),
      m_units(codes.units, codes.units + codes.keyCount)
{
    m_units.push_back(0);
    for (int first = 0; first < 256; ++first) {
        const std::int32_t base = codes.pairBase[size_t(first)];
        if (base == LegacyLaneCodes::kSingleByte) {
            const auto byte = uchar(first);
            m_entries[size_t(first)] =
                entryOf(first, EncodedCharacter::fromBytes(&byte, 1), lane, codes);
        } else if (base >= 0) {
            for (int trail = LegacyLaneCodes::kFirstTrail; trail <= LegacyLaneCodes::kLastTrail;
                 ++trail) {
                const uchar bytes[] = {uchar(first), uchar(trail)};
                m_entries[size_t(base + trail)] =
                    entryOf(base + trail, EncodedCharacter::fromBytes(bytes, 2), lane, codes);
            }
        }
    }
}

LegacyLaneTable::Entry LegacyLaneTable::entryOf(std::int32_t key, EncodedCharacter own,
                                                const FusedLaneTable &lane,
                                                const LegacyLaneCodes &codes)
{
    const char16_t unit = codes.units[key];
    if (unit == 0 && key != 0)
        return kStopEntry; // no character
    const std::uint32_t stageEntry = lane.entries()[unit];
    // Every entry of the lane's table has a value, the character's own where the stage keeps it.
    const EncodedCharacter value = codes.output[valueCodePoint(stageEntry)];
    // A value the output cannot hold, or a character it would not write back as it came, is
    // left to the general path, which reports the one and keeps the bytes of the other.
    const bool unfaithful = codes.sameEncoding && !sameBytes(codes.output[unit], own);
    if ((stageEntry & FusedLaneTable::kLaneStop) || value.isEmpty() || unfaithful)
        return kStopEntry;
    const FusedLaneTable::Ascii &ascii = lane.ascii();
    const bool plainAscii = key < 0x80 && !ascii.manyStarts && !ascii.starts[key];
    const bool special = (stageEntry & format::kCharSpecial) || value.length() > 2;
    return {firstTwoBytes(value),
            std::uint16_t((special ? 0 : value.length()) | (plainAscii ? kPlainAscii : 0) |
                          (stageEntry & format::kCharContinues ? kContinues : 0) |
                          (special ? kSpecial : 0))};
}

} // namespace morvelle::phrase

#include "LegacyLaneTable.h"

#include "TextCodec.h"

#include <algorithm>
#include <cstring>

namespace morvelle::phrase
{

namespace
{

constexpr LegacyLaneTable::Entry kStopEntry{0, LegacyLaneTable::kStop};

// A value of a CharEntry (up to three bytes of UTF-8, little-endian, their count above) in the
// output's bytes, when they are at most two: `length` 0 for a deleted character, -1 where
// the output cannot hold a character of it, 3 where they are more than two.
struct WrittenValue {
    std::uint16_t bytes = 0;
    int length = 0;
};

WrittenValue writtenValue(std::uint32_t entry, const EncodedCharacter *output)
{
    const int utf8Length = int((entry >> format::kCharLengthShift) & 3);
    const char utf8[4] = {char(entry), char(entry >> 8), char(entry >> 16), 0};
    char written[16]; // three characters at most, four bytes stored for each
    const char *const end =
        LegacyLaneTable::writeInOutput(QByteArrayView(utf8, utf8Length), output, written);
    if (!end)
        return {0, -1};
    WrittenValue value;
    value.length = std::min(int(end - written), 3);
    std::memcpy(&value.bytes, written, 2);
    return value;
}

// Whether two hold the same bytes, whatever marks they carry.
bool sameBytes(EncodedCharacter a, EncodedCharacter b)
{
    constexpr std::uint64_t kBytes = 0xFFFFFFFFull | EncodedCharacter::kLengthBits;
    return (a.value() & kBytes) == (b.value() & kBytes);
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

char *LegacyLaneTable::writeInOutput(QByteArrayView utf8, const EncodedCharacter *output,
                                     char *write)
{
    for (qsizetype offset = 0; offset < utf8.size();) {
        const Utf8Codec::Character character =
            Utf8Codec::decode(utf8.data() + offset, utf8.data() + utf8.size());
        const EncodedCharacter bytes =
            character.codePoint < 0x10000 ? output[character.codePoint] : EncodedCharacter();
        if (bytes.isEmpty())
            return nullptr;
        bytes.writeTo(reinterpret_cast<uchar *>(write));
        write += bytes.length();
        offset += character.length;
    }
    return write;
}

LegacyLaneTable::Entry LegacyLaneTable::entryOf(std::int32_t key, EncodedCharacter own,
                                                const FusedLaneTable &lane,
                                                const LegacyLaneCodes &codes)
{
    const char16_t unit = codes.units[key];
    if (unit == 0 && key != 0)
        return kStopEntry; // no character
    const std::uint32_t stageEntry = lane.entries()[unit];
    // Every entry of the lane's table has a value, the character's own where the stage keeps it;
    // a character the trie's walk always takes needs none here.
    const WrittenValue value = (stageEntry & format::kCharSpecial)
                                   ? WrittenValue{0, 3}
                                   : writtenValue(stageEntry, codes.output);
    // A value the output cannot hold, or a character it would not write back as it came, is
    // left to the general path, which reports the one and keeps the bytes of the other.
    const bool unfaithful = codes.sameEncoding && !sameBytes(codes.output[unit], own);
    if ((stageEntry & FusedLaneTable::kLaneStop) || value.length < 0 || unfaithful)
        return kStopEntry;
    const FusedLaneTable::Ascii &ascii = lane.ascii();
    const bool plainAscii = key < 0x80 && !ascii.manyStarts && !ascii.starts[key];
    const bool special = value.length > 2;
    return {value.bytes,
            std::uint16_t((special ? 0 : value.length) | (plainAscii ? kPlainAscii : 0) |
                          (stageEntry & format::kCharContinues ? kContinues : 0) |
                          (special ? kSpecial : 0))};
}

} // namespace morvelle::phrase

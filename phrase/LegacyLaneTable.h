#pragma once

#include "FusedLaneTable.h"
#include "LegacyLane.h"

#include <QByteArrayView>
#include <cstdint>
#include <vector>

namespace morvelle::phrase
{

// The fused lane's table read by the keys of a legacy encoding: for every character what the
// stage may do with it and its value alone already in the output encoding, and beside it the
// character itself. Built from the lane's table and the encodings' codes, once for each pair of
// encodings a converter is asked for.
class LegacyLaneTable
{
public:
    // Four bytes, so that the characters of common text stay cached.
    struct Entry {
        std::uint16_t output; // the value's bytes, in order; only outputLength() count
        std::uint16_t info;   // the output's length (1 or 2) and the flags below

        std::uint32_t outputLength() const { return info & kLengthMask; }
    };
    static constexpr std::uint16_t kLengthMask = 3;
    static constexpr std::uint16_t kContinues = 1 << 2; // the stage's kCharContinues
    // The stage's kCharSpecial, or a value longer than two bytes: for the trie's walk.
    static constexpr std::uint16_t kSpecial = 1 << 3;
    static constexpr std::uint16_t kStop = 1 << 4; // what the lane does not read
    // ASCII that begins no key, where few bytes do (FusedLaneTable::Ascii::copyPlain() takes it).
    static constexpr std::uint16_t kPlainAscii = 1 << 5;

    LegacyLaneTable(const FusedLaneTable &lane, const LegacyLaneCodes &codes);

    // By key, and one more, a stop, for what the lane reads where no character starts.
    const Entry *entries() const { return m_entries.data(); }
    std::int32_t stopKey() const { return std::int32_t(m_entries.size()) - 1; }
    // The characters, by key likewise (0 at the stop): the pair filter's words are found by
    // them without waiting for the entries.
    const char16_t *units() const { return m_units.data(); }

    // A value, valid UTF-8, in the output's bytes at `write` (each character is stored as four
    // bytes, of which its length count); returns where they end, or nullptr where the output
    // cannot hold one of its characters (what was written then does not count).
    static char *writeInOutput(QByteArrayView utf8, const EncodedCharacter *output, char *write);

private:
    // The entry of a key whose bytes are `own`.
    static Entry entryOf(std::int32_t key, EncodedCharacter own, const FusedLaneTable &lane,
                         const LegacyLaneCodes &codes);

    std::vector<Entry> m_entries;
    std::vector<char16_t> m_units;
};

} // namespace morvelle::phrase

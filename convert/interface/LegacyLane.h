#pragma once

#include "EncodedCharacter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>

namespace morvelle
{

// GBK, GB18030 or Big5 input and a legacy output encoding as plain data, for a converter that
// writes the one straight as the other (StreamOffer::legacyLanes): how the input's characters
// are numbered, which character each number is, and the output's bytes of every UTF-16 unit.
// The pointers are to tables that live as long as the program.
struct LegacyLaneCodes {
    static constexpr std::int32_t kSingleByte = -1;  // a character of its own, its key the byte
    static constexpr std::int32_t kNoCharacter = -2; // never valid where a character starts
    static constexpr int kFirstTrail = 0x40;
    static constexpr int kLastTrail = 0xFE;

    // By first byte: kSingleByte, kNoCharacter, or for a lead byte the key of its character with
    // trail byte 40 less 40, so that the key of a lead and a trail in 40..FE is the sum. Any other
    // trail (GB18030's four-byte forms among them) is for the general path.
    std::array<std::int32_t, 256> pairBase{};
    const char16_t *units = nullptr; // by key: its character; 0 for none but at key 0 (byte 00)
    std::int32_t keyCount = 0;       // single bytes and pairs
    const EncodedCharacter *output = nullptr; // by UTF-16 unit; empty where the output cannot
    bool sameEncoding = false; // a character the output would write differently is not for the lane
};

// Converts legacy text straight to the output encoding, as far as it can without the converter's
// general path; made by a converter's StreamOffer::legacyLanes for one stream.
class LegacyLane
{
public:
    virtual ~LegacyLane() = default;

    // Converts `text` from its start to some place where every match of the converter ends,
    // appending the output; returns how many bytes it took. It stops well before the end (what
    // comes after may change the last matches) and before anything it does not read: an invalid
    // or four-byte sequence, a character the output cannot hold or would write differently. All
    // it took is valid.
    virtual qsizetype convert(QByteArrayView text, QByteArray &out) = 0;
};

} // namespace morvelle

#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <cstdint>
#include <cstring>

namespace morvelle
{

// The bytes one character takes in some encoding (one to four), packed in a word so that a table
// of them is read with one load and written with one store. The empty value stands for "none":
// not looked up yet, or no bytes at all. A mark travels with the bytes for whoever needs to
// single a character out.
class EncodedCharacter
{
public:
    constexpr EncodedCharacter() = default;

    static EncodedCharacter fromBytes(const uchar *bytes, int length)
    {
        std::uint32_t word = 0;
        for (int i = 0; i < length; ++i)
            word |= std::uint32_t(bytes[i]) << (8 * i);
        return EncodedCharacter(word | (std::uint64_t(length) << 32));
    }
    EncodedCharacter withMark() const { return EncodedCharacter(m_value | kMarkBit); }
    EncodedCharacter withUsualLength() const { return EncodedCharacter(m_value | kUsualBit); }

    bool isEmpty() const { return m_value == 0; }
    int length() const { return int((m_value >> 32) & 0xFF); }
    bool isMarked() const { return (m_value & kMarkBit) != 0; }
    uchar byte(int index) const { return uchar(m_value >> (8 * index)); }
    // The whole word, to compare several characters' lengths and marks at once.
    std::uint64_t value() const { return m_value; }

    // Stores all four byte places at `out`; only the first length() of them count.
    void writeTo(uchar *out) const
    {
        const std::uint32_t word = qToLittleEndian(std::uint32_t(m_value));
        std::memcpy(out, &word, sizeof word);
    }

    bool operator==(const EncodedCharacter &other) const = default;

    static constexpr std::uint64_t kLengthBits = std::uint64_t(0xFF) << 32;
    static constexpr std::uint64_t kMarkBit = std::uint64_t(1) << 40;
    // Set by a table on what it keeps when the length is the usual one of its kind (ASCII or not)
    // and there is no mark: a wide step may write it where that length puts it without looking.
    static constexpr std::uint64_t kUsualBit = std::uint64_t(1) << 41;

private:
    constexpr explicit EncodedCharacter(std::uint64_t value) : m_value(value) {}

    std::uint64_t m_value = 0;
};

} // namespace morvelle

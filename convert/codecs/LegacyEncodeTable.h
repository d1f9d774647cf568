#pragma once

#include "EncodedCharacter.h"
#include "Encoding.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace morvelle
{

// How Qt's encoder writes each UTF-16 unit as GBK, GB18030 or Big5, learnt once from Qt's own
// encoder: the characters Qt's decoder can give (for GB18030, every unit but the surrogate
// halves) are all encoded in one call. Qt writes nothing else (the tests check every unit), so
// every other unit, surrogate halves included, has no bytes. GB18030's supplementary characters
// follow from arithmetic. GB18030 holds every unit, so it is asked a page of 256 units at a time,
// each page at its first use: text needs few of them, and the whole table costs more to learn
// than a short conversion takes. Safe to share between threads.
class LegacyEncodeTable
{
public:
    // The table of GBK, GB18030 or Big5, built on first use; any other family throws
    // std::invalid_argument.
    static const LegacyEncodeTable &of(Encoding::Family family);

    // The bytes of a unit; empty where the encoding has none.
    EncodedCharacter operator[](char16_t unit) const
    {
        const std::size_t page = unit >> 8;
        if (!m_pagesLearnt[page].load(std::memory_order_acquire)) [[unlikely]]
            learnPage(page);
        return m_bytes[unit];
    }
    // All of it, by unit.
    const EncodedCharacter *data() const;
    // The same again, as CharacterOutputTable::usualWords() has it: by unit, the bytes of those
    // of the usual length (ASCII one byte, the others that of 中) with kUsualWordBit, 0 for the
    // rest. Made at the first call.
    const std::uint32_t *usualWords() const;
    // The bytes of a code point from U+10000 on; empty where the encoding has none.
    EncodedCharacter supplementary(char32_t codePoint) const;

private:
    static constexpr std::size_t kPages = 0x100;

    explicit LegacyEncodeTable(const Encoding &encoding);
    void learnEncodable(const std::vector<char16_t> &units) const;
    void learnPage(std::size_t page) const;

    Encoding::Family m_family;
    QByteArray m_qtName;
    mutable std::vector<EncodedCharacter> m_bytes; // by unit; pages filled as they are learnt
    mutable std::array<std::atomic<bool>, kPages> m_pagesLearnt{};
    mutable std::mutex m_learning;
    mutable std::vector<std::uint32_t> m_usualWords;
    mutable std::once_flag m_usualWordsMade;
};

} // namespace morvelle

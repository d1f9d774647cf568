#pragma once

#include <algorithm>
#include <cstdint>

// The words of a lattice segmentation and what each costs, kept as a stage table like any other:
// a word's value is one code point that carries its cost and whether the word is a key of the
// segmentation's own dictionary (a phrase the conversion chain knows), so the table builder and
// the blob need nothing new for it.
namespace morvelle::phrase::lattice
{

inline constexpr char32_t kValueBase = 0x10000;
// Costs are in sixteenths of a nat, at most this much for one word.
inline constexpr std::uint32_t kCostScale = 16;
inline constexpr std::uint32_t kMostCost = 0x7FFF;

struct WordCost {
    std::uint32_t cost = 0;
    bool phrase = false;
};

inline char32_t valueOf(WordCost word)
{
    return kValueBase + ((std::min(word.cost, kMostCost) << 1) | (word.phrase ? 1u : 0u));
}

inline WordCost wordCostOf(char32_t value)
{
    const std::uint32_t bits = value - kValueBase;
    return {bits >> 1, (bits & 1) != 0};
}

// The same from the value's UTF-8, which is four bytes: every value is past the BMP.
inline WordCost wordCostOfUtf8(const char *utf8)
{
    const auto byte = [utf8](int k) { return std::uint32_t(static_cast<unsigned char>(utf8[k])); };
    return wordCostOf(char32_t(((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) |
                               ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F)));
}

} // namespace morvelle::phrase::lattice

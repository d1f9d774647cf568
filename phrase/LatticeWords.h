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

} // namespace morvelle::phrase::lattice

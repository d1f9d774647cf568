#pragma once

#include "PhraseData.h"

#include <cstdint>

namespace morvelle::phrase
{

// How a lane's step went where the pair filter let a character and the next through: the
// first alone, the pair's value taken, the lane stopped, or (Walk) a longer key may start
// there, for the trie to tell, the pair and with WalkDeeper its third character having passed
// the filters.
enum class PairOutcome { Alone, Taken, Stop, Walk, WalkDeeper };

// What the pair table (or, for a pair that only begins longer keys, the triple filter, asked
// by `mayGoDeeper()`) says of `first` and `second`, `filtered` what the pair filter said. With
// Taken, `slot` and `head` hold the pair whose two-character value is the step.
template <typename MayGoDeeper>
Q_ALWAYS_INLINE PairOutcome settlePair(const StageTable &chain, char32_t first, char32_t second,
                                       std::uint64_t filtered, MayGoDeeper &&mayGoDeeper,
                                       std::uint32_t &slot, format::PairHead &head)
{
    // No key the pair table settles: only a longer one can change the step.
    if (!(filtered & StageTable::PairFilter::kMaySettle))
        return mayGoDeeper() ? PairOutcome::WalkDeeper : PairOutcome::Alone;
    slot = chain.findPair(first, second);
    if (slot == format::kNone)
        return PairOutcome::Alone;
    // Settled by the pair table, unless a longer key may start here.
    head = chain.pairHead(slot);
    if (head & format::kPairLong)
        return PairOutcome::Walk;
    if ((head & format::kPairDeeper) && mayGoDeeper())
        return PairOutcome::WalkDeeper;
    if (!(head & format::kPairTwoCharacters))
        return PairOutcome::Alone;
    return PairOutcome::Taken;
}

// The characters after the first that the filters let through, where the trie's walk starts
// after such an outcome; -1 for the others.
inline int walkLevelsOf(PairOutcome outcome)
{
    switch (outcome) {
    case PairOutcome::Walk:
        return 1;
    case PairOutcome::WalkDeeper:
        return 2;
    default:
        return -1;
    }
}

} // namespace morvelle::phrase

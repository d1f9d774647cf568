#pragma once

#include "DictionaryTree.h"
#include "StageTable.h"

#include <optional>
#include <vector>

namespace morvelle::phrase
{

// A configuration with a segmentation and a chain of two stages folded into one stage whose
// longest-match walk over the whole text gives what the segments through the chain give, for a
// fused lane to run in one pass. A short-circuit group of:
// - the segmentation's keys, each a segment of its own: its value is the key through both
//   stages;
// - the first stage's phrases that no segmentation key starts (the reverse chains' variant
//   phrases), valued through the second stage;
// - the second stage's keys lifted to the characters the first stage makes them of, one at a
//   time;
// - every other character through both stages.
// The groups keep the policies of the trees they come from, so they choose as the stages do;
// that the phrases come before the lifted keys is checked against the first stage's table.
// What the lane must check where a key of the last three matches (flagged onlyBetweenKeys):
// that no segmentation key starts inside it (the segment ends there); with first-stage phrases,
// that the first stage takes the lifted key's characters one by one, and that no key of the
// second stage starts inside a phrase's value and goes on past it.
//
// Where the first stage makes a character into several (or none) that a longer key of the second
// stage holds, that character is a phrase too; the lane stops at it (charactersMadeUneven()).
//
// No table (nullopt) where the chain is of another kind: such a character outside the BMP, a
// value empty or holding an IDS operator where the first stage has phrases, or phrases chosen
// otherwise than the group would choose them.
struct ChainTrees {
    const DictionaryTree &segmentation;
    const DictionaryTree &first;
    const DictionaryTree &second;
};
struct ChainTables {
    StageTable segmentation;
    StageTable first;
    StageTable second;
};
struct FusedChainTree {
    DictionaryTree tree;
    bool checksFirstStage; // it has first-stage phrases: the lane checks the first stage too
};
std::optional<FusedChainTree> fuseChain(const ChainTrees &trees, const ChainTables &tables);

// The characters the first stage makes into other than one character, alone.
std::vector<char32_t> charactersMadeUneven(const StageTable &first);

} // namespace morvelle::phrase

#pragma once

#include "DictionaryTree.h"
#include "StageTable.h"

#include <optional>

namespace morvelle::phrase
{

// A configuration with a segmentation and a chain of two stages (s2tw, s2twp, s2hk, s2hkp)
// folded into one stage whose longest-match walk over the whole text gives what the segments
// through the chain give, for a fused lane to run in one pass:
// - a key of the segmentation is a segment of its own: its value is the key through both stages;
// - between keys the first stage takes one character at a time (checked: it has no longer key
//   there that is not a segmentation key's continuation), so the second stage's keys are lifted
//   to the characters the first stage makes them of; they hold only where no segmentation key
//   starts inside them (the segment ends there), which the lane checks where one matches;
// - every other character is its output through both stages.
// The group's policies and those of the trees it mirrors make the same choices the stages make.
//
// No table (nullopt) where the chain is of another kind: the first stage matches longer keys
// between segmentation keys (the reverse chains), or makes a character into several that a
// longer key of the second stage holds.
std::optional<DictionaryTree> fuseChain(const DictionaryTree &segmentation,
                                        const DictionaryTree &secondStage,
                                        const StageTable &segmentationTable,
                                        const StageTable &firstTable,
                                        const StageTable &secondTable);

} // namespace morvelle::phrase

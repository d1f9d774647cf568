#pragma once

#include "DictionaryTree.h"

#include <cstdint>
#include <memory>

namespace morvelle::phrase
{

// The words of a lattice segmentation, ready for the table builder: every key of the
// segmentation's dictionary (marked as a phrase) and every word of the vocabulary, each with its
// cost (LatticeWords.h), and what a character that is no word costs alone.
struct LatticeLexicon {
    std::shared_ptr<const Lexicon> words;
    std::uint32_t unknownCost = 0;
};

// `phrases` may be null (a lattice of the vocabulary alone).
LatticeLexicon buildLatticeLexicon(const DictionaryTree *phrases, const LatticeSettings &settings);

} // namespace morvelle::phrase

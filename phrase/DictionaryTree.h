#pragma once

#include "Lexicon.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace morvelle::phrase
{

// How a group of dictionaries picks one match at a place in the text.
enum class MatchPolicy {
    ShortCircuit, // the first dictionary with any match there wins, even a shorter one
    Union,        // the longest match of all wins; of equal ones, the earlier dictionary's
};

// A dictionary as a configuration names it: one lexicon, or a group of dictionaries with a
// policy. A group is data, not a kind of matcher: the table builder folds the policies of the
// whole tree into one table.
struct DictionaryTree {
    std::shared_ptr<const Lexicon> lexicon; // set for a single dictionary
    QString name;                           // the file, or "inline"; for messages
    MatchPolicy policy = MatchPolicy::ShortCircuit;
    std::vector<DictionaryTree> children; // the dictionaries of a group
    // Its keys hold only in the text between a segmentation's keys (a chain's fused table): a
    // node choosing one of them says so, for the lane to check.
    bool onlyBetweenKeys = false;

    bool isGroup() const { return lexicon == nullptr; }
};

// A segmentation by lattice (LatticeSegmentation.h) instead of longest match: the segmentation's
// dictionary gives the phrases, the vocabulary general words with their frequencies (each
// entry's first value, a number), and every word costs `wordCost` nats besides what its
// rarity costs, so that readings of fewer words are preferred.
struct LatticeSettings {
    std::shared_ptr<const Lexicon> vocabulary;
    double wordCost = 0;
    // What a phrase of the dictionary that the vocabulary lacks is taken to occur.
    double phraseFrequency = 1;
    // Rarer words of the vocabulary are left out (they still count in its total).
    double leastFrequency = 0;
    // What a phrase costs less than a word of the vocabulary as frequent, in nats: the phrases
    // are the units the conversion was made of, which a vocabulary of today's prose undervalues.
    double phraseBonus = 0;
    // Words of two or more of these characters (numbers) are left out of the vocabulary: a
    // number's characters are read one by one, as the phrases of a number and its measure take
    // them (十里 "ten li" inside 三十里).
    QString numerals;
};

// A configuration read and its dictionaries loaded: the normalization chain runs over the
// whole text first; then the segmentation (if any) cuts its result into segments, and each
// segment goes through the conversion chain, each stage converting the previous one's output.
struct Configuration {
    QString name;
    std::vector<DictionaryTree> normalization;
    std::shared_ptr<const DictionaryTree> segmentation;
    std::optional<LatticeSettings> lattice; // set: the segmentation is a lattice
    std::vector<DictionaryTree> conversionChain;
};

} // namespace morvelle::phrase

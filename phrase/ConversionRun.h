#pragma once

#include <QtGlobal>
#include <vector>

namespace morvelle::phrase
{

// One piece of the alignment between a walk's input and its output: `source` units became
// `target` units. Pieces are atomic: text inside one cannot be cut from it.
struct ConversionRun {
    qsizetype source = 0;
    qsizetype target = 0;
    bool ambiguous = false; // a match whose entry has alternatives
    bool final = true;      // no text after the input could change it or anything before it
};

using ConversionRuns = std::vector<ConversionRun>;

// Chains two alignments (first: A to B, second: B to C) into one from A to C. Where their
// boundaries in B do not line up, the composed piece spans the whole straddled range; it is
// ambiguous if any part is, final only if every part is. Both must measure the same B.
ConversionRuns composeRuns(const ConversionRuns &first, const ConversionRuns &second);

} // namespace morvelle::phrase

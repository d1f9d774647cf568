/*
 * Joins two alignments by walking both at once and comparing how much of the middle text each has
 * covered. A composed piece closes only where both have reached the same place in it.
 */
#include "ConversionRun.h"

namespace morvelle::phrase
{

ConversionRuns composeRuns(const ConversionRuns &first, const ConversionRuns &second)
{
    ConversionRuns composed;
    composed.reserve(second.size());
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < first.size() && b < second.size()) {
        ConversionRun run{first[a].source, second[b].target,
                          first[a].ambiguous || second[b].ambiguous,
                          first[a].final && second[b].final};
        qsizetype firstMiddle = first[a++].target;
        qsizetype secondMiddle = second[b++].source;
        // Whichever side has covered less takes its next piece. With first {2 to 3}, {1 to 1} and
        // second {1 to 1}, {3 to 2}, the middles go 3 and 1, 3 and 4, then 4 and 4, giving one
        // piece {3 to 3}.
        while (firstMiddle != secondMiddle) {
            const bool firstBehind = firstMiddle < secondMiddle;
            Q_ASSERT(firstBehind ? a < first.size() : b < second.size());
            if (firstBehind ? a >= first.size() : b >= second.size())
                break; // the two sides measure different texts: a fault of the caller
            const ConversionRun &next = firstBehind ? first[a++] : second[b++];
            if (firstBehind) {
                run.source += next.source;
                firstMiddle += next.target;
            } else {
                run.target += next.target;
                secondMiddle += next.source;
            }
            run.ambiguous = run.ambiguous || next.ambiguous;
            run.final = run.final && next.final;
        }
        composed.push_back(run);
    }
    // Pieces of the first that became nothing at the very end belong to the last piece.
    for (; a < first.size(); ++a) {
        // Nothing was composed, as when the whole middle text is empty: {2 to 0} alone becomes the
        // piece {2 to 0}.
        if (composed.empty())
            composed.push_back({0, 0, false, true});
        composed.back().source += first[a].source;
        composed.back().ambiguous = composed.back().ambiguous || first[a].ambiguous;
        composed.back().final = composed.back().final && first[a].final;
    }
    return composed;
}

} // namespace morvelle::phrase

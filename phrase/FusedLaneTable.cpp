#include "FusedLaneTable.h"

#include "IdeographicDescription.h"

namespace morvelle::phrase
{

bool normalizationLeavesAlone(const std::vector<StageTable> &normalization, char32_t codePoint)
{
    for (const StageTable &stage : normalization) {
        if (stage.charEntry(codePoint) != 0)
            return false;
    }
    return true;
}

FusedLaneTable::FusedLaneTable(const StagePipeline &pipeline) : m_entries(0x10000)
{
    static_assert((FusedLaneTable::kLaneStop &
                   (format::kCharValue | format::kCharContinues | format::kCharSpecial)) == 0);
    const StageTable &chain = pipeline.chain.front();
    for (char32_t codePoint = 0; codePoint < 0x10000; ++codePoint) {
        const bool surrogate = codePoint >= 0xD800 && codePoint < 0xE000;
        const bool stop = surrogate || isIdsOperator(codePoint) ||
                          !normalizationLeavesAlone(pipeline.normalization, codePoint);
        m_entries[codePoint] = chain.charEntry(codePoint) | (stop ? kLaneStop : 0);
    }
}

} // namespace morvelle::phrase

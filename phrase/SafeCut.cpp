#include "SafeCut.h"

namespace morvelle::phrase
{

namespace
{

// Beyond this many characters a reach is as good as none.
constexpr qsizetype kLongestReach = qsizetype(1) << 20;
constexpr qsizetype kLongestIds = 64;

} // namespace

SafeCut::SafeCut(const StagePipeline &pipeline) : m_idsReach(kLongestIds)
{
    m_tables = pipeline.normalization;
    if (pipeline.segmentation)
        m_tables.push_back(*pipeline.segmentation);
    m_tables.insert(m_tables.end(), pipeline.chain.begin(), pipeline.chain.end());
    // What stands between an operator and the cut may shrink at every converting stage.
    qsizetype reach = kLongestIds;
    auto pullTogether = [&reach](const StageTable &table) {
        const format::StageHeader &header = table.header();
        if ((header.flags & format::kValueHasIdsOperator) || header.shrinkFactor == format::kNone ||
            reach > kLongestReach) {
            reach = kUnbounded;
            return;
        }
        reach = (reach + header.longestKeyCodePoints) * qsizetype(header.shrinkFactor) + 1;
    };
    for (const StageTable &table : pipeline.normalization)
        pullTogether(table);
    for (const StageTable &table : pipeline.chain) {
        if (reach != kUnbounded)
            pullTogether(table);
    }
    m_idsReach = reach > kLongestReach ? kUnbounded : reach;
}

} // namespace morvelle::phrase

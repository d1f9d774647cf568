#pragma once

#include "LatticeSegmentation.h"
#include "PhraseData.h"
#include "StageWalk.h"
#include "Utf8StageLane.h"

namespace morvelle::phrase
{

// A whole text through a configuration's stages at full speed: the normalization chain over
// all of it, then the segmentation, then each segment through the conversion chain. Holds the
// buffers between stages, so one object serves many texts of one call; not shared by threads.
// Each conversion stage over UTF-8 goes through its lane (Utf8StageLane) unless `stageLanes` is
// false, where the general walk alone takes it (as tests ask, to hold the lane against it).
template <typename Codec> class PipelineConversion
{
public:
    using Unit = typename Codec::Unit;

    explicit PipelineConversion(const StagePipeline &pipeline, bool stageLanes = true)
        : m_pipeline(pipeline), m_stageLanes(stageLanes)
    {
    }

    void convert(const Unit *text, const Unit *end, UnitBuffer<Unit> &out)
    {
        const auto [normalized, normalizedEnd] = normalize(text, end);
        if (!m_pipeline.segmentation) {
            convertSegment(normalized, normalizedEnd, out);
            return;
        }
        if (m_pipeline.latticeUnknownCost) {
            for (const auto &segment : latticeSegments(normalized, normalizedEnd))
                convertSegment(normalized + segment.start, normalized + segment.end, out);
            return;
        }
        SegmentingVisitor visitor{*this, out};
        walkStage<Codec>(*m_pipeline.segmentation, normalized, normalizedEnd, visitor);
    }

    // The segments of a lattice pipeline's reading of a normalized text (kept until the next).
    const std::vector<typename LatticeSegmentation<Codec>::Segment> &
    latticeSegments(const Unit *normalized, const Unit *end)
    {
        LatticeSegmentation<Codec> lattice(*m_pipeline.segmentation, m_pipeline.latticeUnknownCost);
        lattice.segment(normalized, end, lattice.kUnbounded, m_segments);
        return m_segments;
    }

    // One segment through the chain, from stage `first` on.
    void convertSegment(const Unit *text, const Unit *end, UnitBuffer<Unit> &out,
                        std::size_t first = 0)
    {
        const std::vector<StageTable> &chain = m_pipeline.chain;
        if (first >= chain.size()) {
            out.append(text, end - text);
            return;
        }
        const Unit *from = text;
        const Unit *to = end;
        for (std::size_t stage = first; stage + 1 < chain.size(); ++stage) {
            UnitBuffer<Unit> &into = m_between[(stage - first) % 2];
            into.clear();
            convertOneStage(chain[stage], from, to, into, m_stageLanes);
            from = into.data();
            to = from + into.size();
        }
        convertOneStage(chain.back(), from, to, out, m_stageLanes);
    }

private:
    static void convertOneStage(const StageTable &stage, const Unit *text, const Unit *end,
                                UnitBuffer<Unit> &out, bool stageLanes)
    {
        if constexpr (sizeof(Unit) == 1) {
            if (stageLanes) {
                Utf8StageLane(stage, out).convert(text, end);
                return;
            }
        }
        convertStage<Codec>(stage, text, end, out);
    }

    // Cuts the normalized text into segments: a matched key is a segment of its own, the
    // unmatched text between two matches another.
    struct SegmentingVisitor {
        PipelineConversion &conversion;
        UnitBuffer<Unit> &out;

        void unmatched(const Unit *from, const Unit *to)
        {
            conversion.convertSegment(from, to, out);
        }
        void matched(const Unit *at, qsizetype length, const format::Node &)
        {
            conversion.convertSegment(at, at + length, out);
        }
    };

    // Copies nothing until a stage changes something, so text the normalization leaves alone
    // is not copied at all.
    struct NormalizingVisitor {
        const StageTable &stage;
        const Unit *text;
        UnitBuffer<Unit> &out;
        bool changed = false;

        void unmatched(const Unit *from, const Unit *to)
        {
            if (changed)
                out.append(from, to - from);
        }
        void matched(const Unit *at, qsizetype, const format::Node &node)
        {
            if (!changed)
                out.append(text, at - text);
            changed = true;
            Codec::appendChosen(stage, node, out);
        }
    };

    // The normalization chain over a whole text: the text itself where it changes nothing, else
    // a buffer of this object's.
    std::pair<const Unit *, const Unit *> normalize(const Unit *text, const Unit *end)
    {
        int into = 0;
        for (const StageTable &stage : m_pipeline.normalization) {
            UnitBuffer<Unit> &buffer = m_normalized[into];
            buffer.clear();
            NormalizingVisitor visitor{stage, text, buffer};
            walkStage<Codec>(stage, text, end, visitor);
            if (visitor.changed) {
                text = buffer.data();
                end = text + buffer.size();
                into = 1 - into;
            }
        }
        return {text, end};
    }

    const StagePipeline &m_pipeline;
    bool m_stageLanes;
    UnitBuffer<Unit> m_normalized[2];
    UnitBuffer<Unit> m_between[2];
    std::vector<typename LatticeSegmentation<Codec>::Segment> m_segments;
};

} // namespace morvelle::phrase

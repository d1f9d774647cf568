#pragma once

#include "ConversionRun.h"
#include "LatticeSegmentation.h"
#include "PhraseData.h"
#include "StageWalk.h"

#include <limits>

namespace morvelle::phrase
{

// A text through a configuration's stages one step at a time, recording how every walk aligned
// its input with its output and which of its decisions are final. Slower than
// PipelineConversion, and the same output: it serves marks, sources and the search for a safe
// place to stop when nothing quicker finds one.
template <typename Codec> class PipelineTrace
{
public:
    using Unit = typename Codec::Unit;
    static constexpr qsizetype kUnbounded = std::numeric_limits<qsizetype>::max() / 4;

    // An ambiguous piece of the conversion chain's walk: where its output is, and the
    // normalized text it came from.
    struct Ambiguity {
        qsizetype outputOffset;
        qsizetype outputLength;
        qsizetype sourceOffset; // in the normalized text
        qsizetype sourceLength;
    };

    struct Result {
        ConversionRuns pieces; // input to output: every walk has a boundary between two pieces
        std::vector<Ambiguity> ambiguities;
        // How many of the pieces are settled: converting the text after them on its own gives
        // what follows them (all of them when the input ends).
        std::size_t settledPieces = 0;
    };

    explicit PipelineTrace(const StagePipeline &pipeline) : m_pipeline(pipeline) {}

    // `inputEnds`: nothing follows the text; otherwise decisions that looked at its end, or
    // that depend on one that did, are not final.
    Result trace(const Unit *text, const Unit *end, bool inputEnds, UnitBuffer<Unit> &out)
    {
        Result result;
        const ConversionRuns normalization = normalize(text, end, inputEnds);
        const Unit *normalized = m_normalizedText.data();
        const qsizetype normalizedSize = m_normalizedText.size();
        ConversionRuns chainRuns;
        const qsizetype outputStart = out.size();
        if (m_pipeline.segmentation) {
            const ConversionRuns segmentation = segment(normalized, normalizedSize);
            for (const Segment &segment : m_segments)
                traceSegment(normalized, segment, out, outputStart, chainRuns, result);
            chainRuns = composeRuns(segmentation, chainRuns);
        } else {
            const Segment whole{0, normalizedSize, m_normalizedFixed == kUnbounded,
                                m_normalizedFixed};
            traceSegment(normalized, whole, out, outputStart, chainRuns, result);
        }
        result.pieces =
            normalization.empty() ? std::move(chainRuns) : composeRuns(normalization, chainRuns);
        result.settledPieces = settledPieces(result.pieces, normalization, inputEnds);
        return result;
    }

    const Unit *normalizedText() const { return m_normalizedText.data(); }

private:
    struct Segment {
        qsizetype start;
        qsizetype end;
        bool final;         // its extent and text are settled
        qsizetype fixedEnd; // when not final: where its settled text ends
    };

    // Records a stage's steps as runs and, when converting, appends its output.
    struct RecordingVisitor {
        const StageTable &stage;
        const Unit *text;
        qsizetype fixedEnd;
        UnitBuffer<Unit> *out; // null: the walk only cuts (segmentation)
        ConversionRuns &runs;
        std::vector<bool> *matches = nullptr; // whether each step matched a key
        bool final = true;

        void step(const Unit *at, const WalkStep &step)
        {
            const qsizetype before = out ? out->size() : 0;
            bool ambiguous = false;
            if (step.entry != format::kNone) {
                const format::Entry entry = stage.entry(step.entry);
                ambiguous = entry.alternativeCount > 0;
                if (out)
                    Codec::appendValue(stage, entry.value, *out);
            } else if (out) {
                out->append(at, step.length);
            }
            final = final && (at - text) + step.examinedEnd <= fixedEnd;
            if (matches)
                matches->push_back(step.entry != format::kNone);
            runs.push_back(
                {step.length, out ? out->size() - before : step.length, ambiguous, final});
        }
    };

    // Where the settled part of a walk's output ends: after its final runs, or nowhere if the
    // walk's input was settled and every run is final.
    static qsizetype fixedOutputEnd(const ConversionRuns &runs, qsizetype inputFixedEnd)
    {
        qsizetype end = 0;
        for (const ConversionRun &run : runs) {
            if (!run.final)
                return end;
            end += run.target;
        }
        return inputFixedEnd == kUnbounded ? kUnbounded : end;
    }

    ConversionRuns normalize(const Unit *text, const Unit *end, bool inputEnds)
    {
        m_normalizedText.clear();
        m_normalizedText.append(text, end - text);
        m_normalizedFixed = inputEnds ? kUnbounded : end - text;
        ConversionRuns composed;
        bool first = true;
        for (const StageTable &stage : m_pipeline.normalization) {
            UnitBuffer<Unit> &into = m_scratch[0];
            into.clear();
            ConversionRuns runs;
            RecordingVisitor visitor{stage, m_normalizedText.data(), m_normalizedFixed, &into,
                                     runs};
            walkStageByStep<Codec>(stage, m_normalizedText.data(),
                                   m_normalizedText.data() + m_normalizedText.size(), visitor);
            m_normalizedFixed = fixedOutputEnd(runs, m_normalizedFixed);
            composed = first ? std::move(runs) : composeRuns(composed, runs);
            first = false;
            std::swap(m_normalizedText, into);
        }
        return composed;
    }

    ConversionRuns segment(const Unit *text, qsizetype size)
    {
        if (m_pipeline.latticeUnknownCost)
            return latticeSegment(text, size);
        ConversionRuns runs;
        std::vector<bool> matches;
        RecordingVisitor visitor{
            *m_pipeline.segmentation, text, m_normalizedFixed, nullptr, runs, &matches};
        walkStageByStep<Codec>(*m_pipeline.segmentation, text, text + size, visitor);
        // The first step that is not final, and where it starts.
        qsizetype settled = 0;
        std::size_t firstOpen = 0;
        while (firstOpen < runs.size() && runs[firstOpen].final)
            settled += runs[firstOpen++].source;
        const qsizetype textFixed = std::min(m_normalizedFixed, settled);
        m_segments.clear();
        qsizetype at = 0;
        qsizetype unmatchedStart = -1;
        // An unmatched stretch is settled when what ends it is.
        auto closeUnmatched = [&](bool endSettled) {
            if (unmatchedStart < 0)
                return;
            m_segments.push_back({unmatchedStart, at, endSettled, textFixed});
            unmatchedStart = -1;
        };
        for (std::size_t k = 0; k < runs.size(); ++k) {
            if (matches[k]) {
                closeUnmatched(runs[k].final);
                m_segments.push_back({at, at + runs[k].source, runs[k].final, textFixed});
            } else if (unmatchedStart < 0) {
                unmatchedStart = at;
            }
            at += runs[k].source;
        }
        closeUnmatched(m_normalizedFixed == kUnbounded && firstOpen == runs.size());
        return runs;
    }

    // The lattice's segments, a run each, cut further at the places the reading can be picked
    // up from (so that a stream can stop inside a long run of words). A segment is settled when
    // it ends before the settled reading's end, or is a chosen phrase that ends there: a run
    // that ends there may go on, and a later stage's key may then span the place.
    ConversionRuns latticeSegment(const Unit *text, qsizetype size)
    {
        LatticeSegmentation<Codec> lattice(*m_pipeline.segmentation, m_pipeline.latticeUnknownCost);
        std::vector<typename LatticeSegmentation<Codec>::Segment> segments;
        const qsizetype settled = lattice.segment(
            text, text + size,
            m_normalizedFixed == kUnbounded ? lattice.kUnbounded : m_normalizedFixed, segments,
            &m_restarts);
        ConversionRuns runs;
        m_segments.clear();
        auto restart = m_restarts.cbegin();
        for (const auto &segment : segments) {
            const bool final = segment.end < settled ||
                               (segment.end == settled && segment.phrase != format::kNone);
            m_segments.push_back({segment.start, segment.end, final, std::min(settled, size)});
            qsizetype at = segment.start;
            for (; restart != m_restarts.cend() && *restart < segment.end; ++restart) {
                if (*restart <= at)
                    continue;
                runs.push_back({*restart - at, *restart - at, false, *restart <= settled});
                at = *restart;
            }
            runs.push_back({segment.end - at, segment.end - at, false, final});
        }
        return runs;
    }

    // The final pieces from the start; for a lattice, only up to a place its reading can be
    // picked up from (a cut after a phrase that a word spans would lose that word).
    std::size_t settledPieces(const ConversionRuns &pieces, const ConversionRuns &normalization,
                              bool inputEnds) const
    {
        const bool lattice = m_pipeline.segmentation && m_pipeline.latticeUnknownCost;
        std::size_t settled = 0;
        qsizetype input = 0;
        // Where the pieces end in the normalized text, and how much of the normalization's
        // runs that takes.
        qsizetype normalized = 0;
        qsizetype normalizationInput = 0;
        std::size_t normalizationRun = 0;
        auto restart = m_restarts.cbegin();
        for (std::size_t k = 0; k < pieces.size() && pieces[k].final; ++k) {
            if (!lattice || inputEnds) {
                settled = k + 1;
                continue;
            }
            input += pieces[k].source;
            if (normalization.empty())
                normalized = input;
            for (; normalizationRun < normalization.size() && normalizationInput < input;
                 ++normalizationRun) {
                normalizationInput += normalization[normalizationRun].source;
                normalized += normalization[normalizationRun].target;
            }
            while (restart != m_restarts.cend() && *restart < normalized)
                ++restart;
            if (restart != m_restarts.cend() && *restart == normalized)
                settled = k + 1;
        }
        return settled;
    }

    void traceSegment(const Unit *normalized, const Segment &segment, UnitBuffer<Unit> &out,
                      qsizetype outputStart, ConversionRuns &chainRuns, Result &result)
    {
        const Unit *text = normalized + segment.start;
        qsizetype length = segment.end - segment.start;
        qsizetype fixedEnd =
            segment.final ? kUnbounded : std::max<qsizetype>(0, segment.fixedEnd - segment.start);
        const std::vector<StageTable> &chain = m_pipeline.chain;
        ConversionRuns composed =
            chain.empty() ? identityRuns(text, length, fixedEnd) : ConversionRuns{};
        const qsizetype segmentOutput = out.size();
        for (std::size_t stage = 0; stage < chain.size(); ++stage) {
            const bool last = stage + 1 == chain.size();
            UnitBuffer<Unit> &into = last ? out : m_scratch[1 + stage % 2];
            if (!last)
                into.clear();
            const qsizetype before = into.size();
            ConversionRuns runs;
            RecordingVisitor visitor{chain[stage], text, fixedEnd, &into, runs};
            walkStageByStep<Codec>(chain[stage], text, text + length, visitor);
            fixedEnd = fixedOutputEnd(runs, fixedEnd);
            composed = stage == 0 ? std::move(runs) : composeRuns(composed, runs);
            text = into.data() + before;
            length = into.size() - before;
        }
        if (chain.empty())
            out.append(text, length);
        recordAmbiguities(composed, segment.start, segmentOutput - outputStart, result);
        chainRuns.insert(chainRuns.end(), composed.begin(), composed.end());
    }

    // A chain without stages copies: one run a character, settled where its text is.
    static ConversionRuns identityRuns(const Unit *text, qsizetype length, qsizetype fixedEnd)
    {
        ConversionRuns runs;
        for (qsizetype at = 0; at < length;) {
            const auto character = Codec::decode(text + at, text + length);
            at += character.length;
            runs.push_back({character.length, character.length, false, at <= fixedEnd});
        }
        return runs;
    }

    static void recordAmbiguities(const ConversionRuns &runs, qsizetype source, qsizetype output,
                                  Result &result)
    {
        for (const ConversionRun &run : runs) {
            if (run.ambiguous)
                result.ambiguities.push_back({output, run.target, source, run.source});
            source += run.source;
            output += run.target;
        }
    }

    const StagePipeline &m_pipeline;
    UnitBuffer<Unit> m_normalizedText;
    qsizetype m_normalizedFixed = kUnbounded;
    UnitBuffer<Unit> m_scratch[3];
    std::vector<Segment> m_segments;
    // Of a lattice's reading: the settled places no word spans, in the normalized text.
    std::vector<qsizetype> m_restarts;
};

} // namespace morvelle::phrase

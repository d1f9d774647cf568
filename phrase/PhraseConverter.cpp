#include "PhraseConverter.h"

#include "AmbiguityCandidates.h"
#include "ChainFusion.h"
#include "ChainLane.h"
#include "FusedUtf8Lane.h"
#include "LatticeFusedLane.h"
#include "PipelineConversion.h"
#include "PipelineTrace.h"
#include "Utf8Validation.h"

#include <algorithm>

namespace morvelle::phrase
{

namespace
{

// Long texts go through in pieces cut at safe places, so the buffers between stages stay small
// and a trace never records more than this many units at once.
constexpr qsizetype kLongestPiece = qsizetype(1) << 18;

QString sourceText(const char *units, qsizetype length)
{
    return QString::fromUtf8(units, length);
}

QString sourceText(const char16_t *units, qsizetype length)
{
    return QString::fromUtf16(units, length);
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

} // namespace

// What a call wants besides its output, offsets counted from the start of the call.
struct PhraseConverter::Report {
    // A null pointer means that list was not asked for. The vectors belong to the caller, and
    // entries are appended to them.
    std::vector<SourcePiece> *sources = nullptr;
    std::vector<MarkedSpan> *marks = nullptr;
    std::vector<AmbiguousPiece> *pieces = nullptr;

    // Null details give an empty report. `pieces` stays null here, as only
    // convertUtf8Ambiguities() asks for it.
    static Report of(ConversionDetails *details)
    {
        Report report;
        if (details && details->wantSources)
            report.sources = &details->sources;
        if (details && details->wantMarks)
            report.marks = &details->marks;
        return report;
    }
    // Callers pass an unwanted report on as a null pointer, because the mere presence of one turns
    // off the fused lane and switches conversion to tracing.
    bool wanted() const { return sources || marks || pieces; }
};

// The fused lane's view of a chain: the normalization, then the fused table as its one stage.
struct PhraseConverter::FusedChain {
    FusedChain(const StagePipeline &pipeline, bool plainRuns)
        : lanePipeline{pipeline.normalization, std::nullopt, 0, {*pipeline.fusedChain}, {}, {}, {}},
          table(lanePipeline,
                pipeline.fusedChainChecksFirstStage ? charactersMadeUneven(pipeline.chain[0])
                                                    : std::vector<char32_t>{},
                plainRuns),
          check{*pipeline.segmentation,
                pipeline.fusedChainChecksFirstStage ? &pipeline.chain[0] : nullptr,
                pipeline.chain[1]}
    {
    }

    StagePipeline lanePipeline;
    FusedLaneTable table;
    BetweenKeysCheck check;
};

namespace
{

bool takesLanes(PhraseLane lane)
{
    return lane == PhraseLane::Fused || lane == PhraseLane::FusedSteps || lane == PhraseLane::Chain;
}

} // namespace

PhraseConverter::PhraseConverter(std::shared_ptr<const void> owner, StagePipeline pipeline,
                                 PhraseLane lane)
    : m_owner(std::move(owner)), m_pipeline(std::move(pipeline)), m_lane(lane),
      m_safeCut(m_pipeline),
      m_fusedLane(takesLanes(lane) && FusedUtf8Lane::suits(m_pipeline)
                      ? std::make_optional<FusedLaneTable>(m_pipeline, std::vector<char32_t>{},
                                                           lane != PhraseLane::FusedSteps)
                      : std::nullopt),
      m_chainLane(takesLanes(lane) && !m_fusedLane && ChainLaneTable::suits(m_pipeline)
                      ? std::make_unique<const ChainLaneTable>(m_pipeline)
                      : nullptr),
      m_fusedChain(
          lane != PhraseLane::Chain && m_chainLane && m_pipeline.fusedChain &&
                  !m_pipeline.latticeUnknownCost
              ? std::make_unique<const FusedChain>(m_pipeline, lane != PhraseLane::FusedSteps)
              : nullptr),
      m_latticeFused(
          lane == PhraseLane::Fused && m_chainLane && LatticeFusedLane::suits(m_pipeline)
              ? std::make_unique<const LatticeFusedLane>(m_owner, m_pipeline, *m_chainLane)
              : nullptr)
{
}

std::shared_ptr<const PhraseConverter> PhraseConverter::withLane(PhraseLane lane) const
{
    return std::make_shared<const PhraseConverter>(m_owner, m_pipeline, lane);
}

PhraseLane PhraseConverter::lane() const
{
    if (!takesLanes(m_lane))
        return m_lane;
    if (!m_fusedLane && !m_chainLane)
        return PhraseLane::Stage;
    return m_lane == PhraseLane::Chain && !m_chainLane ? PhraseLane::Fused : m_lane;
}

bool PhraseConverter::plainRuns() const
{
    return (m_fusedLane && m_fusedLane->plainCharacters()) ||
           (m_fusedChain && m_fusedChain->table.plainCharacters());
}

PhraseConverter::~PhraseConverter() = default;

ConversionStep PhraseConverter::convertUtf8(QByteArrayView text, bool atEnd, QByteArray &out,
                                            ConversionDetails *details) const
{
    Report report = Report::of(details);
    return utf8Step(text, atEnd, out, report.wanted() ? &report : nullptr);
}

bool PhraseConverter::isSafeCut(QByteArrayView utf8, qsizetype at) const
{
    return m_safeCut.isCutWithin<Utf8Codec>(utf8.data(), utf8.data() + at,
                                            utf8.data() + utf8.size());
}

bool PhraseConverter::isSafeCut(QStringView utf16, qsizetype at) const
{
    const auto *units = reinterpret_cast<const char16_t *>(utf16.utf16());
    return m_safeCut.isCutWithin<Utf16Codec>(units, units + at, units + utf16.size());
}

ConversionStep PhraseConverter::convertUtf8Ambiguities(QByteArrayView text, bool atEnd,
                                                       QByteArray &out,
                                                       std::vector<AmbiguousPiece> &pieces,
                                                       std::vector<SourcePiece> *places) const
{
    Report report;
    report.pieces = &pieces;
    report.sources = places;
    return utf8Step(text, atEnd, out, &report);
}

ConversionStep PhraseConverter::utf8Step(QByteArrayView text, bool atEnd, QByteArray &out,
                                         Report *report) const
{
    if (!report && (m_fusedLane || m_chainLane)) {
        if (const std::optional<ConversionStep> step = laneStep(text, atEnd, out))
            return *step;
    }
    const Utf8Validity validity = validateUtf8(text, atEnd);
    const bool invalid = validity.errorAt >= 0;
    const qsizetype usable = invalid ? validity.errorAt : validity.validLength;
    const bool inputEnds = invalid || (atEnd && usable == text.size());
    UnitBuffer<char> converted;
    const qsizetype consumed =
        convertPiece<Utf8Codec>(text.data(), usable, inputEnds, converted, report);
    out.append(converted.data(), converted.size());
    return {consumed, invalid ? validity.errorAt : -1};
}

// The common case at full speed: the place to stop first (found without validating, which the
// lane does as it goes), then the lane up to it, then the general walks for what the lane left.
std::optional<ConversionStep> PhraseConverter::laneStep(QByteArrayView text, bool atEnd,
                                                        QByteArray &out) const
{
    qsizetype limit = text.size();
    if (!atEnd) {
        limit = m_safeCut.lastCut<Utf8Codec>(text.data(), text.data() + text.size());
        // No quick cut. The caller falls back to the general path, where tracing may still find a
        // place to stop.
        if (limit == 0)
            return std::nullopt;
    }
    // The lane writes straight into `out`; what it leaves goes through a buffer a thread keeps
    // between calls.
    thread_local UnitBuffer<char> rest;
    ByteArrayOutput output(out);
    for (qsizetype done = 0; done < limit;) {
        qsizetype piece = limit - done;
        // For example, with a limit of 600000 and cuts found 262100 and then 262000 bytes on, the
        // pieces are 262100, 262000 and 75900 bytes.
        if (piece > kLongestPiece) {
            const qsizetype cut = m_safeCut.lastCut<Utf8Codec>(text.data() + done,
                                                               text.data() + done + kLongestPiece);
            // Without a cut in the window the whole remainder stays one piece, since cutting
            // elsewhere could split a match. It also keeps the piece above zero, so the loop
            // advances.
            if (cut > 0)
                piece = cut;
        }
        const qsizetype invalidAt = lanePiece(text.sliced(done, piece), output, rest);
        if (invalidAt >= 0) {
            // Done on both ways out, because the buffer outlives the call.
            rest.releaseIfLarge();
            // The offset is relative to the piece, so `done` is added. Everything before the error
            // has been converted, which makes the consumed length and the error offset equal.
            return ConversionStep{done + invalidAt, done + invalidAt};
        }
        done += piece;
    }
    rest.releaseIfLarge();
    return ConversionStep{limit, -1};
}

// The chain lane over the valid text from the piece's start; where it stopped.
const char *PhraseConverter::chainLanePiece(QByteArrayView text, ByteArrayOutput &out) const
{
    // Where the lane must stop short, it looks ahead only as far as it may read.
    const qsizetype readable = m_chainLane->laneLimit(text);
    if (m_pipeline.latticeUnknownCost) {
        // A lattice's reading could change up to a safe cut.
        const qsizetype cut =
            readable == text.size()
                ? readable
                : m_safeCut.lastCut<Utf8Codec>(text.data(), text.data() + readable);
        if (m_latticeFused)
            m_latticeFused->convert(text.first(cut), out);
        else
            ChainLane(*m_chainLane, out).convertLattice(text.data(), text.data() + cut);
        return text.data() + cut;
    }
    const qsizetype limit = readable == text.size()
                                ? readable
                                : std::max<qsizetype>(0, readable - m_chainLane->lookahead());
    return ChainLane(*m_chainLane, out)
        .convert(text.data(), text.data() + limit, text.data() + readable);
}

// The fused lane over a chain's fused table, and where it must stop (a key of the second stage
// across the start of a segmentation key), the chain lane from there over a stretch; then the
// fused lane again. The chain lane takes the end.
const char *PhraseConverter::fusedChainPiece(QByteArrayView text, ByteArrayOutput &out) const
{
    const char *at = text.data();
    const char *end = text.data() + text.size();
    while (at < end) {
        at = FusedUtf8Lane(m_fusedChain->lanePipeline, m_fusedChain->table, out,
                           &m_fusedChain->check)
                 .convert(at, end);
        const char *next = chainLaneStretch(at, end, out);
        if (next == at)
            break;
        at = next;
    }
    return at == end ? end : chainLanePiece(QByteArrayView(at, end), out);
}

// The chain lane from `at`, as far as it must go to end a stretch (after a key of the
// segmentation, or at a character in no key), beyond a few characters if it can; where it
// stopped, `at` if it could not get so far. Most stretches end within a few characters, so the
// lane's limit (which reads all it is given) is looked for in a window just wide enough for a
// short stretch first.
const char *PhraseConverter::chainLaneStretch(const char *at, const char *end,
                                              ByteArrayOutput &out) const
{
    constexpr qsizetype kWindow = 4096;
    constexpr qsizetype kStretch = 64;
    const qsizetype narrow = kStretch + 2 * m_chainLane->lookahead();
    if (narrow < kWindow) {
        if (const char *stop = chainLaneWithin(at, end, narrow, kStretch, out); stop != at)
            return stop;
    }
    return chainLaneWithin(at, end, kWindow, kWindow, out);
}

// The chain lane from `at` over at most `stretch` bytes, reading at most `window`.
const char *PhraseConverter::chainLaneWithin(const char *at, const char *end, qsizetype window,
                                             qsizetype stretch, ByteArrayOutput &out) const
{
    const QByteArrayView rest(at, std::min<qsizetype>(end - at, window));
    const qsizetype readable = m_chainLane->laneLimit(rest);
    const bool toEnd = at + readable == end;
    const qsizetype limit =
        toEnd ? readable : std::max<qsizetype>(0, readable - m_chainLane->lookahead());
    if (limit == 0)
        return at;
    return ChainLane(*m_chainLane, out).convert(at, at + std::min(limit, stretch), at + readable);
}

// A whole text through the lane, and what the lane leaves through the general walks (by way
// of `rest`); returns the offset of the first invalid byte, or -1.
qsizetype PhraseConverter::lanePiece(QByteArrayView text, ByteArrayOutput &out,
                                     UnitBuffer<char> &rest) const
{
    const char *end = text.data() + text.size();
    const qsizetype from =
        (m_fusedLane    ? FusedUtf8Lane(m_pipeline, *m_fusedLane, out).convert(text.data(), end)
         : m_fusedChain ? fusedChainPiece(text, out)
                        : chainLanePiece(text, out)) -
        text.data();
    const Utf8Validity validity = validateUtf8(text.sliced(from), true);
    const qsizetype size = validity.errorAt >= 0 ? validity.errorAt : text.size() - from;
    rest.clear();
    convertWhole<Utf8Codec>(text.data() + from, size, rest, nullptr);
    out.append(rest.data(), rest.size());
    return validity.errorAt >= 0 ? from + validity.errorAt : -1;
}

ConversionStep PhraseConverter::convertUtf16(QStringView text, bool atEnd, QString &out,
                                             ConversionDetails *details) const
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    // At the end of the input it is kept, as no other half will follow.
    qsizetype usable = text.size();
    // A high surrogate at the end may be half of a pair whose other half comes next.
    if (!atEnd && usable > 0 && isHighSurrogate(units[usable - 1]))
        --usable;
    Report report = Report::of(details);
    UnitBuffer<char16_t> converted;
    const qsizetype consumed = convertPiece<Utf16Codec>(units, usable, atEnd, converted,
                                                        report.wanted() ? &report : nullptr);
    out.append(reinterpret_cast<const QChar *>(converted.data()), converted.size());
    return {consumed, -1};
}

template <typename Codec>
qsizetype PhraseConverter::convertPiece(const typename Codec::Unit *text, qsizetype size,
                                        bool inputEnds, UnitBuffer<typename Codec::Unit> &out,
                                        Report *report) const
{
    // Nothing follows that could lengthen a match, so no cut is needed.
    if (inputEnds) {
        convertWhole<Codec>(text, size, out, report);
        return size;
    }
    const qsizetype cut = m_safeCut.lastCut<Codec>(text, text + size);
    // The slower way, which may also return 0. Then nothing is consumed and the caller must come
    // back with more text.
    if (cut == 0)
        return traceToSafeCut<Codec>(text, size, out, report);
    convertWhole<Codec>(text, cut, out, report);
    return cut;
}

template <typename Codec>
void PhraseConverter::convertWhole(const typename Codec::Unit *text, qsizetype size,
                                   UnitBuffer<typename Codec::Unit> &out, Report *report) const
{
    qsizetype done = 0;
    while (done < size) {
        qsizetype piece = size - done;
        if (piece > kLongestPiece) {
            const qsizetype cut =
                m_safeCut.lastCut<Codec>(text + done, text + done + kLongestPiece);
            if (cut > 0)
                piece = cut;
        }
        if (report) {
            traceWhole<Codec>(text, done, piece, out, *report);
        } else {
            PipelineConversion<Codec> conversion(m_pipeline, m_lane != PhraseLane::Walk);
            conversion.convert(text + done, text + done + piece, out);
        }
        done += piece;
    }
}

// Hands what a trace found to the report: every piece boundary, every ambiguous piece with
// its candidates or its source. Only the first `pieceCount` pieces are taken, and the
// ambiguities within their output.
template <typename Codec>
void recordTrace(const typename PipelineTrace<Codec>::Result &result, std::size_t pieceCount,
                 const typename Codec::Unit *normalized, qsizetype inputOffset,
                 qsizetype outputOffset, const StagePipeline &pipeline,
                 std::vector<SourcePiece> *sources, std::vector<MarkedSpan> *marks,
                 std::vector<AmbiguousPiece> *pieces)
{
    qsizetype input = inputOffset;
    qsizetype output = outputOffset;
    for (std::size_t k = 0; k < pieceCount; ++k) {
        if (sources)
            sources->push_back({input, output});
        input += result.pieces[k].source;
        output += result.pieces[k].target;
    }
    const qsizetype outputEnd = output;
    for (const auto &ambiguity : result.ambiguities) {
        const qsizetype offset = outputOffset + ambiguity.outputOffset;
        if (offset + ambiguity.outputLength > outputEnd || ambiguity.sourceLength == 0)
            continue;
        const auto *source = normalized + ambiguity.sourceOffset;
        if (marks) {
            marks->push_back({offset, ambiguity.outputLength,
                              ambiguityCandidates<Codec>(pipeline, source, ambiguity.sourceLength),
                              sourceText(source, ambiguity.sourceLength)});
        }
        if constexpr (sizeof(typename Codec::Unit) == 1) {
            if (pieces)
                pieces->push_back(
                    {offset, ambiguity.outputLength, QByteArray(source, ambiguity.sourceLength)});
        }
    }
}

template <typename Codec>
void PhraseConverter::traceWhole(const typename Codec::Unit *text, qsizetype from, qsizetype size,
                                 UnitBuffer<typename Codec::Unit> &out, Report &report) const
{
    PipelineTrace<Codec> trace(m_pipeline);
    // Read before the trace appends to `out`, since its offsets start at zero for each piece.
    const qsizetype outputOffset = out.size();
    const auto result = trace.trace(text + from, text + from + size, true, out);
    recordTrace<Codec>(result, result.pieces.size(), trace.normalizedText(), from, outputOffset,
                       m_pipeline, report.sources, report.marks, report.pieces);
}

// No quick cut: traces every walk and stops after the last piece that nothing to come could
// change.
template <typename Codec>
qsizetype PhraseConverter::traceToSafeCut(const typename Codec::Unit *text, qsizetype size,
                                          UnitBuffer<typename Codec::Unit> &out,
                                          Report *report) const
{
    PipelineTrace<Codec> trace(m_pipeline);
    UnitBuffer<typename Codec::Unit> traced;
    const auto result = trace.trace(text, text + size, false, traced);
    const std::size_t settled = result.settledPieces;
    qsizetype cut = 0;
    qsizetype outputCut = 0;
    for (std::size_t k = 0; k < settled; ++k) {
        cut += result.pieces[k].source;
        outputCut += result.pieces[k].target;
    }
    const qsizetype outputOffset = out.size();
    out.append(traced.data(), outputCut);
    if (report) {
        recordTrace<Codec>(result, settled, trace.normalizedText(), 0, outputOffset, m_pipeline,
                           report->sources, report->marks, report->pieces);
    }
    return cut;
}

} // namespace morvelle::phrase

#pragma once

#include "ByteArrayOutput.h"
#include "ChainLane.h"
#include "FusedLaneTable.h"
#include "PhraseData.h"
#include "SafeCut.h"
#include "TextConverter.h"
#include "UnitBuffer.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace morvelle::phrase
{

class LatticeFusedLane;

// Which way UTF-8 text goes through the stages. Every way gives the same output; the fastest that
// suits is the default, and tests choose the others to hold each lane byte for byte against the
// general walk.
enum class PhraseLane {
    Fused, // FusedUtf8Lane where the configuration's shape suits it (a chain: over its fused
           // table, ChainFusion.h), ChainLane for a chain without one, each stage through its
           // lane elsewhere
    // As Fused, but every character through the fused lane's steps: no run of characters its
    // table leaves alone copied at once (FusedLaneTable::plainCharacters()).
    FusedSteps,
    Chain, // as Fused, but a chain through ChainLane even where it has a fused table (a
           // lattice's too: no LatticeFusedLane)
    Stage, // each stage through its lane (Utf8StageLane)
    Walk,  // each stage through the general walk alone
};

// A piece of output the conversion chain produced from a match with alternatives, and the
// normalized text it came from (what the reference's --ambiguities calls its source).
struct AmbiguousPiece {
    qsizetype outputOffset = 0; // from the start of what the call appended
    qsizetype outputLength = 0;
    QByteArray source; // UTF-8
};

// A phrase configuration run over text: normalization, segmentation, conversion chain, as the
// reference converter runs them, on compiled tables read in place. Stateless and thread-safe.
//
// Calls may stop short of the end of their input: a phrase could still continue into what
// follows, so the converter consumes only up to a place that is a boundary of every walk of
// every stage and that nothing further could change (the caller offers the rest again, with
// more). Such a place is found quickly before any character that occurs in no key, else by
// tracing every walk; on text where no walk boundaries line up for long, the caller holds more.
class PhraseConverter final : public TextConverter
{
public:
    // `owner` keeps the bytes of the pipeline's tables alive.
    PhraseConverter(std::shared_ptr<const void> owner, StagePipeline pipeline,
                    PhraseLane lane = PhraseLane::Fused);
    ~PhraseConverter() override;

    ConversionStep convertUtf8(QByteArrayView text, bool atEnd, QByteArray &out,
                               ConversionDetails *details = nullptr) const override;
    ConversionStep convertUtf16(QStringView text, bool atEnd, QString &out,
                                ConversionDetails *details = nullptr) const override;

    bool isSafeCut(QByteArrayView utf8, qsizetype at) const override;
    bool isSafeCut(QStringView utf16, qsizetype at) const override;

    // As convertUtf8(), listing the ambiguous pieces of what it appends, and where its input and
    // output line up (as ConversionDetails::sources) when `places` is given.
    ConversionStep convertUtf8Ambiguities(QByteArrayView text, bool atEnd, QByteArray &out,
                                          std::vector<AmbiguousPiece> &pieces,
                                          std::vector<SourcePiece> *places = nullptr) const;

    const StagePipeline &pipeline() const { return m_pipeline; }

    // The same configuration taking another way (for tests), and the way this one takes: Stage
    // where Fused was asked for and the configuration's shape does not suit it.
    std::shared_ptr<const PhraseConverter> withLane(PhraseLane lane) const;
    PhraseLane lane() const;
    // Whether the fused lane copies runs of characters its table leaves alone at once.
    bool plainRuns() const;

private:
    struct Report;
    template <typename Codec>
    qsizetype convertPiece(const typename Codec::Unit *text, qsizetype size, bool inputEnds,
                           UnitBuffer<typename Codec::Unit> &out, Report *report) const;
    template <typename Codec>
    void convertWhole(const typename Codec::Unit *text, qsizetype size,
                      UnitBuffer<typename Codec::Unit> &out, Report *report) const;
    template <typename Codec>
    void traceWhole(const typename Codec::Unit *text, qsizetype from, qsizetype size,
                    UnitBuffer<typename Codec::Unit> &out, Report &report) const;
    template <typename Codec>
    qsizetype traceToSafeCut(const typename Codec::Unit *text, qsizetype size,
                             UnitBuffer<typename Codec::Unit> &out, Report *report) const;
    ConversionStep utf8Step(QByteArrayView text, bool atEnd, QByteArray &out, Report *report) const;
    std::optional<ConversionStep> laneStep(QByteArrayView text, bool atEnd, QByteArray &out) const;
    const char *chainLanePiece(QByteArrayView text, ByteArrayOutput &out) const;
    const char *fusedChainPiece(QByteArrayView text, ByteArrayOutput &out) const;
    const char *chainLaneStretch(const char *at, const char *end, ByteArrayOutput &out) const;
    const char *chainLaneWithin(const char *at, const char *end, qsizetype window,
                                qsizetype stretch, ByteArrayOutput &out) const;
    qsizetype lanePiece(QByteArrayView text, ByteArrayOutput &out, UnitBuffer<char> &rest) const;

    std::shared_ptr<const void> m_owner;
    StagePipeline m_pipeline;
    PhraseLane m_lane;
    SafeCut m_safeCut;
    std::optional<FusedLaneTable> m_fusedLane; // where the pipeline's shape suits FusedUtf8Lane
    std::unique_ptr<const ChainLaneTable> m_chainLane; // where it suits ChainLane instead
    // A chain's fused table as the fused lane's one stage, where it has one (and ChainLane takes
    // what that lane leaves).
    struct FusedChain;
    std::unique_ptr<const FusedChain> m_fusedChain;
    // A lattice's plain reading through its fused table where the lattice reads as it does.
    std::unique_ptr<const LatticeFusedLane> m_latticeFused;
};

} // namespace morvelle::phrase

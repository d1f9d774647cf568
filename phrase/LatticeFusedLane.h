#pragma once

#include "ByteArrayOutput.h"
#include "ChainLane.h"
#include "PhraseData.h"

#include <QByteArrayView>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace morvelle::phrase
{

class PhraseConverter;

// A lattice's conversion (s2tw+, s2twp+) through the fused lane of its plain reading wherever the
// lattice reads the text as longest match over its phrases does, and through the chain lane over
// the lattice only around the rest.
//
// The two readings part only near a phrase. Where the text starts a phrase, longest match takes
// the longest; the lattice takes that phrase too when no word of the lattice spans either of its
// ends (it then reads the phrase alone: its words are costed there as they would be in the
// whole) and, read alone, the phrase is its own cheapest reading. Between such phrases there is
// no other phrase, so the lattice's run of words is the plain reading's text between keys. Every
// other phrase is a zone, widened to places where no word and no key of the fused table span
// (cutting there changes neither reading nor any stage's match), converted by the lattice.
//
// Which words span a place is told from the pair of characters around it: a place where no
// word (or key) holds the two side by side is spanned by none. A stretch of 256 characters that
// are all in words would let the lattice cut a reading by force: it is a zone too.
//
// The zones are converted in one text, each followed by a separator character that no table
// knows (a private-use one), and the rest in another, each zone replaced by the separator; the
// outputs are then spliced at the separators. Where an output holds more of them than there are
// zones (the text had one, or a value), the text goes through the lattice whole.
class LatticeFusedLane
{
public:
    static bool suits(const StagePipeline &pipeline)
    {
        return pipeline.latticeUnknownCost && pipeline.latticePhrases && pipeline.fusedChain &&
               pipeline.segmentation && pipeline.chain.size() == 2;
    }

    // `owner` keeps the tables alive; `latticeLane` is the lattice pipeline's chain lane table.
    LatticeFusedLane(std::shared_ptr<const void> owner, const StagePipeline &pipeline,
                     const ChainLaneTable &latticeLane);
    ~LatticeFusedLane();

    // Converts the text, valid UTF-8 that the normalization leaves as it is, with no IDS
    // operator, starting and ending at safe cuts.
    void convert(QByteArrayView text, ByteArrayOutput &out) const;

private:
    struct Tables;
    struct Zone {
        qsizetype start;
        qsizetype end;
    };
    const Tables &tables() const;
    bool findZones(QByteArrayView text, std::vector<Zone> &zones) const;
    const char *threeByteRun(const Tables &tables, const char *at, const char *end,
                             const char *&apartAt) const;
    bool secondStageSpans(const Tables &tables, char32_t first, char32_t second) const;
    bool phraseIsItsOwnReading(std::atomic<std::uint8_t> &known, const char *key,
                               qsizetype length) const;
    void convertThroughLattice(QByteArrayView text, ByteArrayOutput &out) const;

    std::shared_ptr<const void> m_owner;
    StagePipeline m_plainPipeline; // the normalization, the phrases alone, the chain, its fusion
    const StagePipeline &m_pipeline;
    const ChainLaneTable &m_latticeLane;
    mutable std::once_flag m_built;
    mutable std::unique_ptr<const Tables> m_tables; // built on first use
};

} // namespace morvelle::phrase

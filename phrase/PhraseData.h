#pragma once

#include "ConfigurationOptions.h"
#include "StageTable.h"

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace morvelle::phrase
{

// The stages of one configuration for one set of options, ready to run.
struct StagePipeline {
    std::vector<StageTable> normalization;
    std::optional<StageTable> segmentation;
    // Not 0: the segmentation is a lattice's words, read by LatticeSegmentation with this cost
    // of a character that is no word.
    std::uint32_t latticeUnknownCost = 0;
    std::vector<StageTable> chain;
    // The segmentation and a chain of two stages folded into one table, for the fused lane of
    // chains (ChainFusion.h); the stages above stay the reference.
    std::optional<StageTable> fusedChain;
    bool fusedChainChecksFirstStage = false; // its first stage has phrases between keys
    // A lattice's phrases alone: the segmentation of its plain reading, which `fusedChain` folds
    // (LatticeFusedLane.h).
    std::optional<StageTable> latticePhrases;
};

// A blob of compiled configurations (PhraseDataFormat.h), read in place. The bytes must
// outlive the view and every StageTable it hands out.
class PhraseData
{
public:
    // Checks the magic and that every section lies within the blob; throws ConfigurationError
    // naming `origin` otherwise.
    PhraseData(QByteArrayView blob, const QString &origin);

    int configurationCount() const { return int(m_header.configurationCount); }
    QString name(int configuration) const;
    QString title(int configuration) const;
    // -1 when there is no configuration of that name.
    int indexOf(const QString &name) const;
    StagePipeline pipeline(int configuration, const ConfigurationOptions &options) const;

private:
    const unsigned char *configurationAt(int configuration) const;
    StageTable stage(std::uint32_t id) const;
    void check(const QString &origin) const;

    const unsigned char *m_blob;
    std::size_t m_size;
    format::BlobHeader m_header;
};

} // namespace morvelle::phrase

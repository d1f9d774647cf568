#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace morvelle::phrase
{

// The stages a configuration runs for one set of options, as ids of stage tables.
struct StagePlan {
    std::vector<std::uint32_t> normalization;
    std::optional<std::uint32_t> segmentation;
    // Not 0: the segmentation is a lattice's words (LatticeWords.h), and a character that is
    // no word costs this much.
    std::uint32_t latticeUnknownCost = 0;
    std::vector<std::uint32_t> chain;
    // The segmentation and the chain folded into one table (ChainFusion.h), where they were.
    std::optional<std::uint32_t> fusedChain;
    bool fusedChainChecksFirstStage = false;
    // A lattice's phrases alone as a segmentation (the plain reading the fused chain folds).
    std::optional<std::uint32_t> latticePhrases;
};

// Gathers stage tables (each stored once, however many configurations share it) and
// configurations into one blob of the layout in PhraseDataFormat.h.
class PhraseDataWriter
{
public:
    // Whether a table with the same bytes as an earlier one is kept once (the build-time blob
    // of many configurations); a user's configuration, whose tables are told apart by their
    // trees already, spares hashing them.
    enum class EqualStages { Shared, Kept };
    explicit PhraseDataWriter(EqualStages equalStages = EqualStages::Shared)
        : m_equalStages(equalStages)
    {
    }

    // Returns the id of the table; a table with the same bytes as an earlier one gets its id.
    std::uint32_t addStage(const QByteArray &table);
    // `plans`: without, then with the tofu-risk dictionaries.
    void addConfiguration(const QString &name, const QString &title,
                          const std::array<StagePlan, 2> &plans);
    QByteArray finish() const;
    // The stage tables themselves, by id, for a converter that reads them where they are (no
    // blob is made).
    std::vector<QByteArray> takeStages() { return std::move(m_stages); }
    const QByteArray &stage(std::uint32_t id) const { return m_stages[id]; }

private:
    struct ConfigurationRecord {
        QString name;
        QString title;
        std::array<StagePlan, 2> plans;
    };

    EqualStages m_equalStages;
    std::vector<QByteArray> m_stages;
    QHash<QByteArray, std::uint32_t> m_stageIds;
    std::vector<ConfigurationRecord> m_configurations;
};

} // namespace morvelle::phrase

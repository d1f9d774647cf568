#pragma once

#include "DictionaryTree.h"
#include "PhraseDataWriter.h"

#include <QHash>
#include <optional>

namespace morvelle::phrase
{

// Compiles dictionary trees into stage tables, each tree once: trees built of the same loaded
// lexicons with the same policies share a table.
class ConfigurationCompiler
{
public:
    // Whether a segmentation and a chain of two stages are also folded into one table
    // (ChainFusion.h): always for the embedded configurations, compiled at build time; for one
    // read at run time only where its dictionaries are small, so that it still loads quickly.
    enum class ChainFusion { Always, WhereSmall };

    explicit ConfigurationCompiler(PhraseDataWriter &writer,
                                   ChainFusion fusion = ChainFusion::WhereSmall)
        : m_writer(writer), m_fusion(fusion)
    {
    }

    // The stages of a read configuration, as ids of tables added to the writer.
    StagePlan compileStages(const Configuration &configuration);
    // The same, consuming the configuration: each tree is let go of as its table is built, so
    // that a dictionary held nowhere else is freed while the rest is built.
    StagePlan compileStages(Configuration &&configuration);

private:
    struct FusionTrees {
        DictionaryTree segmentation;
        DictionaryTree first;
        DictionaryTree second;
    };
    struct Fused {
        std::uint32_t stage;
        bool checksFirstStage;
    };
    std::optional<FusionTrees> fusionTrees(const Configuration &configuration) const;
    void addFusedStage(const std::optional<FusionTrees> &trees, StagePlan &plan);
    std::uint32_t stage(const DictionaryTree &tree);
    void latticeStage(const Configuration &configuration, StagePlan &plan);

    PhraseDataWriter &m_writer;
    ChainFusion m_fusion;
    QHash<QString, std::uint32_t> m_stageOfTree;
    QHash<QString, std::optional<Fused>> m_fusedOfTrees;
    QHash<QString, std::pair<std::uint32_t, std::uint32_t>> m_lattices; // table, unknown cost
};

} // namespace morvelle::phrase

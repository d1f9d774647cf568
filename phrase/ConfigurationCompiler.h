#pragma once

#include "DictionaryTree.h"
#include "PhraseDataWriter.h"

#include <QHash>

namespace morvelle::phrase
{

// Compiles dictionary trees into stage tables, each tree once: trees built of the same loaded
// lexicons with the same policies share a table.
class ConfigurationCompiler
{
public:
    explicit ConfigurationCompiler(PhraseDataWriter &writer) : m_writer(writer) {}

    // The stages of a read configuration, as ids of tables added to the writer.
    StagePlan compileStages(const Configuration &configuration);
    // The same, consuming the configuration: each tree is let go of as its table is built, so
    // that a dictionary held nowhere else is freed while the rest is built.
    StagePlan compileStages(Configuration &&configuration);

private:
    std::uint32_t stage(const DictionaryTree &tree);
    void latticeStage(const Configuration &configuration, StagePlan &plan);

    PhraseDataWriter &m_writer;
    QHash<QString, std::uint32_t> m_stageOfTree;
    QHash<QString, std::pair<std::uint32_t, std::uint32_t>> m_lattices; // table, unknown cost
};

} // namespace morvelle::phrase

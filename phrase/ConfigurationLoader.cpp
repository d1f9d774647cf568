#include "ConfigurationLoader.h"

#include "ConfigurationCompiler.h"
#include "ConfigurationReader.h"
#include "EmbeddedConfigurations.h"
#include "PhraseData.h"

#include <QFileInfo>

namespace morvelle::phrase
{

std::shared_ptr<const PhraseConverter> loadConfigurationFile(const QString &path,
                                                             const ConfigurationOptions &options)
{
    // The reader, and the dictionaries it keeps for the configuration, go before compiling.
    Configuration configuration =
        ConfigurationReader({embeddedDictionaryFolder()}).readFile(path, options);
    return compileConfiguration(std::move(configuration));
}

namespace
{

// The stages of a plan read where the tables are; the reader has applied the options already.
StagePipeline pipelineOf(const StagePlan &plan, const std::vector<QByteArray> &stages)
{
    const auto table = [&stages](std::uint32_t id) {
        return StageTable(reinterpret_cast<const unsigned char *>(stages[id].constData()));
    };
    StagePipeline pipeline;
    for (const std::uint32_t id : plan.normalization)
        pipeline.normalization.push_back(table(id));
    if (plan.segmentation)
        pipeline.segmentation = table(*plan.segmentation);
    pipeline.latticeUnknownCost = plan.latticeUnknownCost;
    for (const std::uint32_t id : plan.chain)
        pipeline.chain.push_back(table(id));
    if (plan.fusedChain)
        pipeline.fusedChain = table(*plan.fusedChain);
    pipeline.fusedChainChecksFirstStage = plan.fusedChainChecksFirstStage;
    if (plan.latticePhrases)
        pipeline.latticePhrases = table(*plan.latticePhrases);
    return pipeline;
}

} // namespace

// The tables stay as they were built, each in its own bytes: gathered into one blob, a large
// dictionary's table would be in memory twice while it is copied.
std::shared_ptr<const PhraseConverter> compileConfiguration(Configuration configuration)
{
    PhraseDataWriter writer(PhraseDataWriter::EqualStages::Kept);
    const StagePlan plan = ConfigurationCompiler(writer).compileStages(std::move(configuration));
    auto stages = std::make_shared<const std::vector<QByteArray>>(writer.takeStages());
    return std::make_shared<const PhraseConverter>(stages, pipelineOf(plan, *stages));
}

} // namespace morvelle::phrase

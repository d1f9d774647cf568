#include "ConfigurationCompiler.h"

#include "LatticeLexicon.h"
#include "StageTableBuilder.h"

namespace morvelle::phrase
{

namespace
{

// Names a tree by its structure and the identity of its lexicons.
QString signatureOf(const DictionaryTree &tree)
{
    if (!tree.isGroup())
        return QString::number(quintptr(tree.lexicon.get()), 16);
    QString signature =
        tree.policy == MatchPolicy::Union ? QStringLiteral("u(") : QStringLiteral("s(");
    for (const DictionaryTree &child : tree.children)
        signature += signatureOf(child) + u',';
    return signature + u')';
}

} // namespace

std::uint32_t ConfigurationCompiler::stage(const DictionaryTree &tree)
{
    const QString signature = signatureOf(tree);
    if (const auto known = m_stageOfTree.constFind(signature); known != m_stageOfTree.cend())
        return *known;
    const std::uint32_t id = m_writer.addStage(buildStageTable(tree));
    m_stageOfTree.insert(signature, id);
    return id;
}

// The lattice's words are a table of their own, built once for the same phrases, vocabulary and
// costs.
void ConfigurationCompiler::latticeStage(const Configuration &configuration, StagePlan &plan)
{
    const LatticeSettings &settings = *configuration.lattice;
    const QString signature =
        QStringLiteral("lattice(%1,%2,%3,%4,%5,%6)")
            .arg(configuration.segmentation ? signatureOf(*configuration.segmentation) : QString())
            .arg(quintptr(settings.vocabulary.get()), 0, 16)
            .arg(settings.wordCost)
            .arg(settings.phraseFrequency)
            .arg(settings.leastFrequency)
            .arg(settings.phraseBonus);
    if (const auto known = m_lattices.constFind(signature); known != m_lattices.cend()) {
        plan.segmentation = known->first;
        plan.latticeUnknownCost = known->second;
        return;
    }
    const LatticeLexicon lexicon = buildLatticeLexicon(configuration.segmentation.get(), settings);
    const std::uint32_t id = m_writer.addStage(
        buildStageTable(DictionaryTree{lexicon.words, QStringLiteral("lattice"), {}, {}}));
    m_lattices.insert(signature, {id, lexicon.unknownCost});
    plan.segmentation = id;
    plan.latticeUnknownCost = lexicon.unknownCost;
}

StagePlan ConfigurationCompiler::compileStages(const Configuration &configuration)
{
    StagePlan plan;
    for (const DictionaryTree &tree : configuration.normalization)
        plan.normalization.push_back(stage(tree));
    if (configuration.lattice)
        latticeStage(configuration, plan);
    else if (configuration.segmentation)
        plan.segmentation = stage(*configuration.segmentation);
    for (const DictionaryTree &tree : configuration.conversionChain)
        plan.chain.push_back(stage(tree));
    return plan;
}

} // namespace morvelle::phrase

#include "ConfigurationCompiler.h"

#include "ChainFusion.h"
#include "LatticeLexicon.h"
#include "StageTableBuilder.h"

namespace morvelle::phrase
{

namespace
{

// Names a tree by its structure and the identity of its lexicons.
QString signatureOf(const DictionaryTree &tree)
{
    // The address, not the content: equal lexicons loaded separately get separate tables, and a
    // lexicon must stay alive while its signature is in use.
    if (!tree.isGroup())
        return QString::number(quintptr(tree.lexicon.get()), 16);
    QString signature =
        tree.policy == MatchPolicy::Union ? QStringLiteral("u(") : QStringLiteral("s(");
    // Order counts, since it decides between matches: a union of a and b gives "u(a,b,)".
    for (const DictionaryTree &child : tree.children)
        signature += signatureOf(child) + u',';
    return signature + u')';
}

// Entries of a tree's lexicons, each lexicon once.
qsizetype entryCount(const DictionaryTree &tree)
{
    if (!tree.isGroup())
        return tree.lexicon->size();
    qsizetype count = 0;
    for (const DictionaryTree &child : tree.children)
        count += entryCount(child);
    return count;
}

// Above this many entries, a configuration read at run time is not fused: folding a large
// segmentation through the chain would take longer than it saves on a file of a few megabytes.
constexpr qsizetype kMostEntriesFusedAtRunTime = 20000;

} // namespace

std::optional<ConfigurationCompiler::FusionTrees>
ConfigurationCompiler::fusionTrees(const Configuration &configuration) const
{
    // A lattice's phrases fold as a segmentation would: the fused table is its plain reading's.
    if (!configuration.segmentation || configuration.conversionChain.size() != 2)
        return std::nullopt;
    FusionTrees trees{*configuration.segmentation, configuration.conversionChain[0],
                      configuration.conversionChain[1]};
    if (m_fusion == ChainFusion::WhereSmall &&
        entryCount(trees.segmentation) + entryCount(trees.first) + entryCount(trees.second) >
            kMostEntriesFusedAtRunTime)
        return std::nullopt;
    return trees;
}

// The fused table of a plan's stages, built once for the same trees.
void ConfigurationCompiler::addFusedStage(const std::optional<FusionTrees> &trees, StagePlan &plan)
{
    if (!trees)
        return;
    const QString signature = QStringLiteral("fused(%1,%2,%3)")
                                  .arg(signatureOf(trees->segmentation))
                                  .arg(signatureOf(trees->first))
                                  .arg(signatureOf(trees->second));
    auto known = m_fusedOfTrees.constFind(signature);
    if (known == m_fusedOfTrees.cend()) {
        const auto table = [this](std::uint32_t id) {
            return StageTable(
                reinterpret_cast<const unsigned char *>(m_writer.stage(id).constData()));
        };
        const std::optional<FusedChainTree> fused =
            fuseChain({trees->segmentation, trees->first, trees->second},
                      {table(plan.latticePhrases.value_or(*plan.segmentation)),
                       table(plan.chain[0]), table(plan.chain[1])});
        known = m_fusedOfTrees.insert(
            signature, fused ? std::optional(Fused{m_writer.addStage(buildStageTable(fused->tree)),
                                                   fused->checksFirstStage})
                             : std::nullopt);
    }
    if (*known) {
        plan.fusedChain = (*known)->stage;
        plan.fusedChainChecksFirstStage = (*known)->checksFirstStage;
    }
}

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
        QStringLiteral("lattice(%1,%2,%3,%4,%5,%6,%7)")
            .arg(configuration.segmentation ? signatureOf(*configuration.segmentation) : QString())
            .arg(quintptr(settings.vocabulary.get()), 0, 16)
            .arg(settings.wordCost)
            .arg(settings.phraseFrequency)
            .arg(settings.leastFrequency)
            .arg(settings.phraseBonus)
            .arg(settings.numerals);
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

StagePlan ConfigurationCompiler::compileStages(Configuration &&configuration)
{
    StagePlan plan;
    // Kept until the fused table is built: they share the lexicons, which then go later.
    const std::optional<FusionTrees> fusion = fusionTrees(configuration);
    if (configuration.lattice)
        latticeStage(configuration, plan);
    // Every tree in the order its stage comes, and the trees of each table.
    std::vector<DictionaryTree> trees;
    std::vector<std::uint32_t> *const lists[] = {&plan.normalization, nullptr, &plan.chain};
    std::vector<std::pair<std::vector<std::uint32_t> *, QString>> places;
    for (DictionaryTree &tree : configuration.normalization) {
        places.emplace_back(lists[0], signatureOf(tree));
        trees.push_back(std::move(tree));
    }
    if (configuration.segmentation && !configuration.lattice) {
        places.emplace_back(nullptr, signatureOf(*configuration.segmentation));
        trees.push_back(*configuration.segmentation);
    }
    for (DictionaryTree &tree : configuration.conversionChain) {
        places.emplace_back(lists[2], signatureOf(tree));
        trees.push_back(std::move(tree));
    }
    configuration = Configuration{}; // its own references go
    for (std::size_t k = 0; k < trees.size(); ++k) {
        const QString &signature = places[k].second;
        auto known = m_stageOfTree.constFind(signature);
        if (known == m_stageOfTree.cend()) {
            // The trees of the same table later on are the same lexicons: let them go first.
            for (std::size_t later = k + 1; later < trees.size(); ++later) {
                if (places[later].second == signature)
                    trees[later] = DictionaryTree{};
            }
            known = m_stageOfTree.insert(signature,
                                         m_writer.addStage(buildStageTable(std::move(trees[k]))));
        }
        if (places[k].first)
            places[k].first->push_back(*known);
        else
            plan.segmentation = *known;
    }
    // A lattice's plain reading: its phrases alone as the segmentation.
    if (fusion && plan.latticeUnknownCost)
        plan.latticePhrases = stage(fusion->segmentation);
    addFusedStage(fusion, plan);
    if (!plan.fusedChain)
        plan.latticePhrases.reset();
    return plan;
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
    const std::optional<FusionTrees> fusion = fusionTrees(configuration);
    if (fusion && plan.latticeUnknownCost)
        plan.latticePhrases = stage(fusion->segmentation);
    addFusedStage(fusion, plan);
    if (!plan.fusedChain)
        plan.latticePhrases.reset();
    return plan;
}

} // namespace morvelle::phrase

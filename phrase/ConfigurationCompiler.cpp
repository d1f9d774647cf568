/*
 * Turns the dictionary trees of a configuration into numbered stage tables. Each tree is first
 * reduced to a signature string, and only a signature not met before has a table built and added
 * to the writer; the plan refers to tables by id.
 */
#include "ConfigurationCompiler.h"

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

StagePlan ConfigurationCompiler::compileStages(const Configuration &configuration)
{
    StagePlan plan;
    for (const DictionaryTree &tree : configuration.normalization)
        plan.normalization.push_back(stage(tree));
    if (configuration.segmentation)
        plan.segmentation = stage(*configuration.segmentation);
    for (const DictionaryTree &tree : configuration.conversionChain)
        plan.chain.push_back(stage(tree));
    return plan;
}

} // namespace morvelle::phrase

/*
 * Serialises stage tables and configurations into one byte blob. Stages are added first, since
 * their ids go into the plans that a configuration is added with; finish() then lays everything
 * out. Both writing functions work in two passes: they append zeroed headers or directories to
 * reserve the space, append the data while noting its offsets, then patch the real values in.
 */
#include "PhraseDataWriter.h"

#include "ByteWriter.h"
#include "PhraseDataFormat.h"

#include <algorithm>

namespace morvelle::phrase
{

namespace
{

using namespace format;

// The offsets stored here count from the configuration's own start, not the blob's, so the bytes
// can be placed anywhere on an 8-byte boundary.
QByteArray writeConfiguration(const QString &name, const QString &title,
                              const std::array<StagePlan, 2> &plans)
{
    ByteWriter out;
    ConfigurationHeader header{};
    out.append(header);
    const QByteArray nameBytes = name.toUtf8();
    const QByteArray titleBytes = title.toUtf8();
    header.name = out.appendBytes(nameBytes);
    header.nameLength = std::uint32_t(nameBytes.size());
    header.title = out.appendBytes(titleBytes);
    header.titleLength = std::uint32_t(titleBytes.size());
    header.latticeUnknownCost = plans[0].latticeUnknownCost;
    std::array<Variant, kVariantCount> variants{};
    for (int v = 0; v < kVariantCount; ++v) {
        const StagePlan &plan = plans[std::size_t(v)];
        // Both id lists share one array, split by the two counts: normalization {4} and chain {7,
        // 2} are written as 4, 7, 2 with counts 1 and 2.
        std::vector<std::uint32_t> ids = plan.normalization;
        ids.insert(ids.end(), plan.chain.begin(), plan.chain.end());
        out.alignTo8();
        variants[std::size_t(v)] = {
            plan.segmentation.value_or(kNone),
            std::uint32_t(plan.normalization.size()),
            std::uint32_t(plan.chain.size()),
            out.appendAll(ids),
            plan.fusedChain.value_or(kNone),
            plan.fusedChainChecksFirstStage ? std::uint32_t(kFusedChainChecksFirstStage) : 0u,
            plan.latticePhrases.value_or(kNone),
            0};
    }
    out.alignTo8();
    header.variants = out.size();
    for (const Variant &variant : variants)
        out.append(variant);
    out.alignTo8();
    out.patch(0, header);
    return out.take();
}

} // namespace

// An id is the table's index in m_stages. Adding A, B, A yields 0, 1, 0 when equal stages are
// shared, and 0, 1, 2 when kept.
std::uint32_t PhraseDataWriter::addStage(const QByteArray &table)
{
    const auto id = std::uint32_t(m_stages.size());
    if (m_equalStages == EqualStages::Kept) {
        m_stages.push_back(table);
        return id;
    }
    if (const auto known = m_stageIds.constFind(table); known != m_stageIds.cend())
        return *known;
    m_stages.push_back(table);
    m_stageIds.insert(table, id);
    return id;
}

// Plan ids are written unchecked, so they must come from this writer's addStage().
void PhraseDataWriter::addConfiguration(const QString &name, const QString &title,
                                        const std::array<StagePlan, 2> &plans)
{
    m_configurations.push_back({name, title, plans});
}

QByteArray PhraseDataWriter::finish() const
{
    ByteWriter out;
    BlobHeader header{};
    std::copy(std::begin(kMagic), std::end(kMagic), header.magic);
    header.stageCount = std::uint32_t(m_stages.size());
    header.configurationCount = std::uint32_t(m_configurations.size());
    out.append(header);
    std::vector<Section> stages(m_stages.size());
    std::vector<Section> configurations(m_configurations.size());
    header.stageDirectory = out.appendAll(stages);
    header.configurationDirectory = out.appendAll(configurations);
    for (std::size_t k = 0; k < m_stages.size(); ++k) {
        out.alignTo8();
        stages[k] = {out.appendBytes(m_stages[k]), std::uint32_t(m_stages[k].size())};
    }
    for (std::size_t k = 0; k < m_configurations.size(); ++k) {
        const ConfigurationRecord &record = m_configurations[k];
        const QByteArray bytes = writeConfiguration(record.name, record.title, record.plans);
        // Aligning the start keeps the configuration's inner alignment: its offset 24, placed at
        // 64, lands on 88.
        out.alignTo8();
        configurations[k] = {out.appendBytes(bytes), std::uint32_t(bytes.size())};
    }
    header.totalSize = out.size();
    out.patch(0, header);
    // The directories were appended as empty sections; entry k is overwritten at its directory's
    // offset plus k * sizeof(Section).
    for (std::size_t k = 0; k < stages.size(); ++k)
        out.patch(header.stageDirectory + std::uint32_t(k * sizeof(Section)), stages[k]);
    for (std::size_t k = 0; k < configurations.size(); ++k)
        out.patch(header.configurationDirectory + std::uint32_t(k * sizeof(Section)),
                  configurations[k]);
    return out.take();
}

} // namespace morvelle::phrase

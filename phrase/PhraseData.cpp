/*
 * Gives access to a blob of compiled configurations without unpacking it: a configuration's name,
 * title and stages are found by following offsets from its bytes. The constructor copies out the
 * header and checks the directories and the bounds of their sections once, and the later lookups
 * rely on that. A lookup goes from an index through the configuration directory to a record, and
 * from the stage ids in that record through the stage directory to the tables.
 */
#include "PhraseData.h"

#include "ConfigurationError.h"

#include <algorithm>

namespace morvelle::phrase
{

using namespace format;

PhraseData::PhraseData(QByteArrayView blob, const QString &origin)
    : m_blob(reinterpret_cast<const unsigned char *>(blob.data())),
      m_size(std::size_t(blob.size())), m_header{}
{
    // This has to come before the header is loaded, as load() copies the full 32 bytes whatever
    // the blob's size.
    if (m_size < sizeof(BlobHeader))
        throw ConfigurationError(origin, 0, QStringLiteral("compiled phrase data cut short"));
    m_header = load<BlobHeader>(m_blob);
    check(origin);
}

void PhraseData::check(const QString &origin) const
{
    const auto fail = [&origin] {
        throw ConfigurationError(origin, 0, QStringLiteral("damaged compiled phrase data"));
    };
    // The sizes must be equal, so a blob with extra bytes at its end is refused just like a short
    // one.
    if (!std::equal(std::begin(kMagic), std::end(kMagic), m_header.magic) ||
        m_header.totalSize != m_size)
        fail();
    // Subtracting after the first comparison keeps the test from wrapping, which offset + size
    // could do for large values.
    const auto within = [this](std::uint64_t offset, std::uint64_t size) {
        return offset <= m_size && size <= m_size - offset;
    };
    if (!within(m_header.stageDirectory, std::uint64_t(m_header.stageCount) * sizeof(Section)) ||
        !within(m_header.configurationDirectory,
                std::uint64_t(m_header.configurationCount) * sizeof(Section)))
        fail();
    // The sum cannot wrap: both directories were just found to fit, so each count is at most an
    // eighth of the 32-bit total size.
    for (std::uint32_t k = 0; k < m_header.stageCount + m_header.configurationCount; ++k) {
        // With 3 stages, k = 4 is configuration 1, whose Section is 8 bytes into the configuration
        // directory.
        const std::uint32_t directory =
            k < m_header.stageCount
                ? m_header.stageDirectory + k * sizeof(Section)
                : m_header.configurationDirectory + (k - m_header.stageCount) * sizeof(Section);
        const auto section = load<Section>(m_blob + directory);
        if (!within(section.offset, section.size))
            fail();
    }
}

// The index must lie in 0..configurationCount() - 1; callers see to that.
const unsigned char *PhraseData::configurationAt(int configuration) const
{
    const auto section = load<Section>(m_blob + m_header.configurationDirectory +
                                       std::size_t(configuration) * sizeof(Section));
    return m_blob + section.offset;
}

StageTable PhraseData::stage(std::uint32_t id) const
{
    const auto section = load<Section>(m_blob + m_header.stageDirectory + id * sizeof(Section));
    return StageTable(m_blob + section.offset);
}

QString PhraseData::name(int configuration) const
{
    const unsigned char *record = configurationAt(configuration);
    const auto header = load<ConfigurationHeader>(record);
    return QString::fromUtf8(reinterpret_cast<const char *>(record + header.name),
                             qsizetype(header.nameLength));
}

QString PhraseData::title(int configuration) const
{
    const unsigned char *record = configurationAt(configuration);
    const auto header = load<ConfigurationHeader>(record);
    return QString::fromUtf8(reinterpret_cast<const char *>(record + header.title),
                             qsizetype(header.titleLength));
}

// Compares exactly, case included, and returns the lowest index if a name occurs twice.
int PhraseData::indexOf(const QString &name) const
{
    for (int configuration = 0; configuration < configurationCount(); ++configuration) {
        if (this->name(configuration) == name)
            return configuration;
    }
    return -1;
}

StagePipeline PhraseData::pipeline(int configuration, const ConfigurationOptions &options) const
{
    const unsigned char *record = configurationAt(configuration);
    const auto header = load<ConfigurationHeader>(record);
    const int which = options.includeTofuRiskDictionaries ? 1 : 0;
    const auto variant = load<Variant>(record + header.variants + which * sizeof(Variant));
    StagePipeline pipeline;
    const unsigned char *ids = record + variant.stageIds;
    // One id array serves both lists: with 1 normalization stage and 2 chain stages, id 0 goes to
    // normalization and ids 1 and 2 to the chain, in running order.
    for (std::uint32_t k = 0; k < variant.normalizationCount + variant.chainCount; ++k) {
        StageTable table = stage(load<std::uint32_t>(ids + 4 * k));
        (k < variant.normalizationCount ? pipeline.normalization : pipeline.chain).push_back(table);
    }
    // kNone is no index into the stage directory, so it must be ruled out before stage() is
    // called.
    if (variant.segmentation != kNone)
        pipeline.segmentation = stage(variant.segmentation);
    if (variant.fusedChain != kNone) {
        pipeline.fusedChain = stage(variant.fusedChain);
        pipeline.fusedChainChecksFirstStage =
            (variant.fusedChainFlags & kFusedChainChecksFirstStage) != 0;
    }
    if (variant.latticePhrases != kNone)
        pipeline.latticePhrases = stage(variant.latticePhrases);
    pipeline.latticeUnknownCost = header.latticeUnknownCost;
    return pipeline;
}

} // namespace morvelle::phrase

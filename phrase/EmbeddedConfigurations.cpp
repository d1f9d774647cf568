/*
 * Serves configurations built into the program from one block of compiled resource data. Lookups
 * by name go through embeddedData(), which registers the resources and wraps the block on first
 * use. The list of configurations is built once from it, while converters are made on demand and
 * kept in a map under a mutex. The two path functions open nothing: they only make sure the
 * resources are registered and return a path.
 */
#include "EmbeddedConfigurations.h"

#include "ConfigurationError.h"
#include "PhraseData.h"

#include <QMutex>
#include <QResource>
#include <map>

// Q_INIT_RESOURCE names functions of the global namespace, so it cannot be used inside one.
static void initializeEmbeddedResources()
{
    Q_INIT_RESOURCE(phrase_data);
    Q_INIT_RESOURCE(opencc_dictionaries);
    Q_INIT_RESOURCE(taiwan_refinements);
}

namespace morvelle::phrase
{

namespace
{

// The resources are in object files of a static library, so they are started by hand, once.
void ensureResources()
{
    static const bool started = [] {
        initializeEmbeddedResources();
        return true;
    }();
    (void)started;
}

const QString kDataResource = QStringLiteral(":/morvelle/phrase/phrase-data.bin");

// The compiled data, in place in the program's read-only memory.
const PhraseData &embeddedData()
{
    static const PhraseData data = [] {
        ensureResources();
        const QResource resource(kDataResource);
        // PhraseData gets the resource's bytes as they lie, and for a compressed resource data()
        // would give the compressed form. A throw leaves the static uninitialized, so the next
        // call tries again.
        if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
            throw ConfigurationError(kDataResource, 0,
                                     QStringLiteral("the embedded phrase data is missing"));
        return PhraseData(QByteArrayView(reinterpret_cast<const char *>(resource.data()),
                                         qsizetype(resource.size())),
                          kDataResource);
    }();
    return data;
}

} // namespace

const std::vector<EmbeddedConfiguration> &embeddedConfigurations()
{
    static const std::vector<EmbeddedConfiguration> configurations = [] {
        std::vector<EmbeddedConfiguration> all;
        const PhraseData &data = embeddedData();
        for (int k = 0; k < data.configurationCount(); ++k)
            all.push_back({data.name(k), data.title(k)});
        return all;
    }();
    return configurations;
}

bool isEmbeddedConfiguration(const QString &name)
{
    return embeddedData().indexOf(name) >= 0;
}

std::shared_ptr<const PhraseConverter> embeddedConverter(const QString &name,
                                                         const ConfigurationOptions &options)
{
    const int index = embeddedData().indexOf(name);
    if (index < 0)
        return nullptr;
    static QMutex mutex;
    static std::map<std::pair<int, bool>, std::shared_ptr<const PhraseConverter>> made;
    const QMutexLocker lock(&mutex);
    // A reference into the map, so that filling it also keeps the converter for later calls. If
    // making one throws, the slot stays null and the next call tries again.
    std::shared_ptr<const PhraseConverter> &converter =
        made[{index, options.includeTofuRiskDictionaries}];
    if (!converter)
        converter = std::make_shared<const PhraseConverter>(
            nullptr, embeddedData().pipeline(index, options));
    return converter;
}

QString embeddedDictionaryFolder()
{
    // A caller may open the path before anything has asked for the embedded data.
    ensureResources();
    return QStringLiteral(":/morvelle/opencc");
}

QString embeddedConfigurationFile(const QString &name)
{
    return embeddedDictionaryFolder() + u'/' + name + QStringLiteral(".json");
}

} // namespace morvelle::phrase

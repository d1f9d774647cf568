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
    ConfigurationReader reader({embeddedDictionaryFolder()});
    return compileConfiguration(reader.readFile(path, options), QFileInfo(path).completeBaseName(),
                                options);
}

std::shared_ptr<const PhraseConverter> compileConfiguration(const Configuration &configuration,
                                                            const QString &name,
                                                            const ConfigurationOptions &options)
{
    PhraseDataWriter writer;
    const StagePlan plan = ConfigurationCompiler(writer).compileStages(configuration);
    // The reader has applied the options already: both variants are the same.
    writer.addConfiguration(name, configuration.name, {plan, plan});
    auto blob = std::make_shared<const QByteArray>(writer.finish());
    const PhraseData data(*blob, name);
    return std::make_shared<const PhraseConverter>(blob, data.pipeline(0, options));
}

} // namespace morvelle::phrase

#include "UserPhrases.h"

#include "ConfigurationCompiler.h"
#include "ConfigurationError.h"
#include "ConfigurationLoader.h"
#include "ConfigurationReader.h"
#include "DictionaryFileBytes.h"
#include "EmbeddedConfigurations.h"
#include "PhraseData.h"
#include "TextDictionaryReader.h"

#include <QFileInfo>
#include <algorithm>

namespace morvelle::phrase
{

namespace
{

DictionaryTree single(std::shared_ptr<const Lexicon> lexicon, const QString &name)
{
    return {std::move(lexicon), name, MatchPolicy::ShortCircuit, {}};
}

// The user's dictionaries first, then `own`: the first with a match at a place wins.
DictionaryTree layered(const std::vector<DictionaryTree> &user, DictionaryTree own)
{
    DictionaryTree group{nullptr, QStringLiteral("user phrases"), MatchPolicy::ShortCircuit, user};
    group.children.push_back(std::move(own));
    return group;
}

// Each value as its own key: what a later stage keeps as it is.
std::shared_ptr<const Lexicon> valuesStandingForThemselves(const Lexicon &user)
{
    std::vector<LexiconEntry> entries;
    for (const LexiconEntry &entry : user.entries()) {
        const QByteArray &value = entry.values.front();
        if (!value.isEmpty())
            entries.push_back({value, {value}});
    }
    // Two keys with one value give one entry.
    std::sort(entries.begin(), entries.end(),
              [](const LexiconEntry &a, const LexiconEntry &b) { return a.key < b.key; });
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const LexiconEntry &a, const LexiconEntry &b) { return a.key == b.key; }),
        entries.end());
    return std::make_shared<const Lexicon>(std::move(entries));
}

Configuration readBase(const QString &nameOrFile, const ConfigurationOptions &options)
{
    ConfigurationReader reader({embeddedDictionaryFolder()});
    const QString path =
        isEmbeddedConfiguration(nameOrFile) ? embeddedConfigurationFile(nameOrFile) : nameOrFile;
    return reader.readFile(path, options);
}

} // namespace

std::shared_ptr<const Lexicon> readUserPhraseFile(const QString &path)
{
    const Lexicon read = readTextDictionary(readDictionaryFile(path), path);
    std::vector<LexiconEntry> entries = read.entries();
    for (LexiconEntry &entry : entries)
        entry.values.resize(1); // one value: the place is decided, not a choice to mark
    return std::make_shared<const Lexicon>(std::move(entries));
}

Configuration withUserPhrases(Configuration configuration,
                              const std::vector<std::shared_ptr<const Lexicon>> &userPhrases)
{
    if (userPhrases.empty())
        return configuration;
    std::vector<DictionaryTree> keys;
    std::vector<DictionaryTree> values;
    for (const std::shared_ptr<const Lexicon> &lexicon : userPhrases) {
        keys.push_back(single(lexicon, QStringLiteral("user phrases")));
        values.push_back(
            single(valuesStandingForThemselves(*lexicon), QStringLiteral("user phrases")));
    }
    // Without a segmentation the whole text is one segment, as the reference has it; the layer
    // then works in the stages alone.
    if (configuration.segmentation)
        configuration.segmentation =
            std::make_shared<const DictionaryTree>(layered(keys, *configuration.segmentation));
    for (std::size_t stage = 0; stage < configuration.conversionChain.size(); ++stage) {
        DictionaryTree &tree = configuration.conversionChain[stage];
        tree = layered(stage == 0 ? keys : values, std::move(tree));
    }
    return configuration;
}

std::shared_ptr<const PhraseConverter>
converterWithUserPhrases(const QString &configurationNameOrFile, const QStringList &userPhraseFiles,
                         const ConfigurationOptions &options)
{
    std::vector<std::shared_ptr<const Lexicon>> userPhrases;
    for (const QString &file : userPhraseFiles)
        userPhrases.push_back(readUserPhraseFile(file));
    return compileConfiguration(
        withUserPhrases(readBase(configurationNameOrFile, options), userPhrases));
}

} // namespace morvelle::phrase

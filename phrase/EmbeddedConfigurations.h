#pragma once

#include "ConfigurationOptions.h"
#include "PhraseConverter.h"

#include <QString>
#include <memory>
#include <vector>

namespace morvelle::phrase
{

// The standard configurations, compiled at build time from the pinned OpenCC data and carried
// inside every program that links this library: nothing is read from disk and nothing is
// parsed when one is first used.
struct EmbeddedConfiguration {
    QString name;        // "s2t", "tw2sp", ...
    QString description; // "Simplified Chinese to Traditional Chinese (OpenCC Standard)"
};

// All of them, in a fixed order (by direction: s2t t2s s2tw tw2s ... t2jp jp2t).
const std::vector<EmbeddedConfiguration> &embeddedConfigurations();

bool isEmbeddedConfiguration(const QString &name);

// The converter of an embedded configuration, made once for each name and options and shared
// after; null for a name that is none of them.
std::shared_ptr<const PhraseConverter> embeddedConverter(const QString &name,
                                                         const ConfigurationOptions &options);

// The resource folder holding the standard .ocd2 dictionaries themselves, for configurations of
// the user's own that name them; with them the Taiwan refinements' configurations, their reviewed
// data and the word list their lattice reads (s2tw+.json, phrases.txt, jieba.dict.utf8).
QString embeddedDictionaryFolder();

// The resource file of an embedded configuration's JSON, which names those dictionaries: for
// building on it at run time (the user's phrases over it).
QString embeddedConfigurationFile(const QString &name);

} // namespace morvelle::phrase

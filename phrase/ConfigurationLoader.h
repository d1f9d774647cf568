#pragma once

#include "ConfigurationOptions.h"
#include "DictionaryTree.h"
#include "PhraseConverter.h"

#include <QString>
#include <memory>

namespace morvelle::phrase
{

// A configuration file of the user's own (the reference converter's JSON, with "text", "ocd2"
// or "inline" dictionaries), read and compiled in memory into the form the embedded ones have.
// Relative dictionary files are looked for in the configuration's folder, then in
// the options' search folders, then in the current folder, then among the dictionaries of the
// embedded data (so a configuration may build on "STPhrases.ocd2" and the like without a copy
// beside it). Comments and trailing commas are taken. Throws ConfigurationError naming the file at
// fault.
std::shared_ptr<const PhraseConverter> loadConfigurationFile(const QString &path,
                                                             const ConfigurationOptions &options);

// A configuration read (its options applied) compiled in memory into a converter.
// The configuration is consumed: its dictionaries are freed as their tables are built.
std::shared_ptr<const PhraseConverter> compileConfiguration(Configuration configuration);

} // namespace morvelle::phrase

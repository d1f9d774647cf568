#pragma once

#include <QStringList>

namespace morvelle::phrase
{

// Choices a caller makes when loading a configuration.
struct ConfigurationOptions {
    // Dictionaries marked "may_output_tofu" can produce characters few fonts have; they are
    // left out unless asked for.
    bool includeTofuRiskDictionaries = false;
    // Folders where a configuration's dictionaries are looked for after its own folder (the
    // command line's --path).
    QStringList searchFolders = {};

    friend bool operator==(const ConfigurationOptions &, const ConfigurationOptions &) = default;
};

} // namespace morvelle::phrase

#pragma once

#include "TextConverter.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

namespace morvelle
{

// One conversion the programs offer, by the name users give it.
struct ConversionInfo {
    QString id;             // what -c takes: "s2t", "jf"
    QString description;    // one line, for --list
    QString reverseId;      // the conversion that goes back, for the window's pair of buttons
    QString direction;      // for messages: "simplified-to-traditional"
    QStringList otherNames; // also accepted for it
    bool phraseLevel = false;
};

// Choices that change what a conversion's data holds.
struct ConversionOptions {
    // Phrase configurations: also the dictionaries marked as able to output characters that
    // few fonts have.
    bool includeTofuRiskDictionaries = false;
    // Folders where configurations and their dictionaries are also looked for (the command
    // line's --path), after the configuration's own folder.
    QStringList searchFolders = {};
};

// Every conversion, in the order they are listed: the built-in character dictionaries, then
// the phrase-level configurations.
const std::vector<ConversionInfo> &conversions();

// The conversion an id or other name stands for, regardless of case; nullptr for none.
const ConversionInfo *findConversion(QStringView name);

// What the command line converts with when no conversion is named.
const ConversionInfo &defaultConversion();
// The built-in character dictionary, simplified to traditional: the window's first choice.
const ConversionInfo &builtInConversion();

// The converter of a listed id, made on first use and shared. Throws DictionaryError or
// phrase::ConfigurationError when its data cannot be loaded (on every call, so it is never
// taken for an empty one), and std::invalid_argument for an id that is not listed.
std::shared_ptr<const TextConverter> sharedConverter(const QString &id,
                                                     const ConversionOptions &options = {});

// A phrase configuration file of the user's own; its dictionaries are looked for in its folder,
// then in the options' search folders. Throws phrase::ConfigurationError.
std::shared_ptr<const TextConverter> loadConverterFile(const QString &path,
                                                       const ConversionOptions &options = {});

} // namespace morvelle

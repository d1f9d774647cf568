#pragma once

#include "ConfigurationOptions.h"
#include "DictionaryTree.h"
#include "PhraseConverter.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace morvelle::phrase
{

// The user's own phrases over a configuration: a dictionary layer that wins over the
// configuration's own phrases. Each user dictionary goes first, with the short-circuit policy, in
// the segmentation and in the first stage of the conversion chain, so that wherever one of its
// keys starts a segment it is that segment and its value is the conversion. In every later stage
// the values stand for themselves, first again, so that a chain's later stages (the Taiwan or
// Hong Kong forms) leave them as they are. Each entry has one value, so no place it decides is
// marked as one to check.

// A user phrase file: the text dictionary format (key, tab, value; '#' comments), where a line's
// first value is the one taken. Throws ConfigurationError naming the file and the line at fault.
std::shared_ptr<const Lexicon> readUserPhraseFile(const QString &path);

// `configuration` with the user's dictionaries layered over it, the first of them winning over
// the later ones.
Configuration withUserPhrases(Configuration configuration,
                              const std::vector<std::shared_ptr<const Lexicon>> &userPhrases);

// A converter of an embedded configuration ("s2t", ...) or of a configuration file, with the
// user phrase files layered over it, compiled in memory. Throws ConfigurationError.
std::shared_ptr<const PhraseConverter>
converterWithUserPhrases(const QString &configurationNameOrFile, const QStringList &userPhraseFiles,
                         const ConfigurationOptions &options);

} // namespace morvelle::phrase

#pragma once

#include "ConversionRegistry.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace morvelle
{

// A phrase-level conversion (a listed id, or a configuration file of the user's own) with the
// user's phrase files over it (see phrase/UserPhrases.h): their entries win over the
// configuration's own phrases, their values are final through the whole chain, and the places
// they decide are not marked. Compiled anew on each call. Throws phrase::ConfigurationError for a
// file that is missing or faulty (naming it and the line), std::invalid_argument for a conversion
// that is not phrase-level.
std::shared_ptr<const TextConverter>
converterWithUserPhrases(const QString &idOrFile, const QStringList &userPhraseFiles,
                         const ConversionOptions &options = {});

} // namespace morvelle

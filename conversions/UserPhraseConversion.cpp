/*
 * Adds the user's own phrase files to a listed phrase conversion or a configuration file; a listed
 * name wins over a file of the same name.
 */
#include "UserPhraseConversion.h"

#include "UserPhrases.h"

#include <stdexcept>

namespace morvelle
{

std::shared_ptr<const TextConverter> converterWithUserPhrases(const QString &idOrFile,
                                                              const QStringList &userPhraseFiles,
                                                              const ConversionOptions &options)
{
    const ConversionInfo *listed = findConversion(idOrFile);
    // A name that is not listed passes this check and is handed on unchanged.
    if (listed && !listed->phraseLevel)
        throw std::invalid_argument("user phrases need a phrase-level conversion, not " +
                                    idOrFile.toStdString());
    // Passing the entry's id turns S2T.json into s2t.
    return phrase::converterWithUserPhrases(
        listed ? listed->id : idOrFile, userPhraseFiles,
        {options.includeTofuRiskDictionaries, options.searchFolders});
}

} // namespace morvelle

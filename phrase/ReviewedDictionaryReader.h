#pragma once

#include "Lexicon.h"

#include <QByteArrayView>
#include <QString>

namespace morvelle::phrase
{

// A dictionary kept by hand, in which every entry says why it is there: the key, a tab, the
// values separated by single spaces, a tab, and the reason or the source (any text, not empty).
// Otherwise as a text dictionary (TextDictionaryReader.h): '#' lines and empty lines skipped,
// CR LF read as LF. Throws ConfigurationError naming `fileName` and the line for a line without
// its reason, a duplicate key, or an entry Lexicon::faultIn() rejects.
Lexicon readReviewedDictionary(QByteArrayView bytes, const QString &fileName);

} // namespace morvelle::phrase

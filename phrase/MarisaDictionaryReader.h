#pragma once

#include "Lexicon.h"

#include <QByteArrayView>
#include <QString>

namespace morvelle::phrase
{

// An .ocd2 dictionary: the header "OPENCC_MARISA_0.2.5", a marisa trie of the keys, then the
// values of each key (by the key's id in the trie). Throws ConfigurationError naming `fileName`
// for a foreign, truncated or damaged file, values that do not fit, or an entry
// Lexicon::faultIn() rejects. The trie is read by MarisaTrie, which checks every part of it, so
// no damage inside it can crash the reader or make it read out of bounds.
Lexicon readMarisaDictionary(QByteArrayView bytes, const QString &fileName);

} // namespace morvelle::phrase

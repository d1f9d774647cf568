#pragma once

#include "Lexicon.h"

#include <QByteArrayView>
#include <QString>

namespace morvelle::phrase
{

// An .ocd2 dictionary: the header "OPENCC_MARISA_0.2.5", a marisa trie of the keys, then the
// values of each key (by the key's id in the trie). Throws ConfigurationError naming `fileName`
// for a foreign or truncated file, values that do not fit, or an entry Lexicon::faultIn()
// rejects. The header and every size are checked before marisa sees the bytes, and marisa's
// own exceptions become ConfigurationError; marisa cannot check the inner structure of a trie
// whose sizes are right, so a trie corrupted inside is beyond what this reader can catch.
Lexicon readMarisaDictionary(QByteArrayView bytes, const QString &fileName);

} // namespace morvelle::phrase

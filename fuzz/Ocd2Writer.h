#pragma once

#include "Lexicon.h"

#include <QByteArray>
#include <vector>

namespace morvelle
{

// An .ocd2 dictionary as the reference converter writes one, made with the marisa library
// itself: the header, the marisa trie of the keys, then each key's values by its id in the trie
// (a count and the lengths, NUL included, after a pool of them all). For the checks and tests
// that compare the reader of our own with what marisa wrote. `marisaFlags` are marisa's build
// flags (levels of tries, tail mode, node order); 0 is marisa's default, as OpenCC builds.
struct Ocd2 {
    QByteArray bytes;
    qsizetype valuesStart = 0; // where the trie ends
};

Ocd2 writeOcd2(const std::vector<phrase::LexiconEntry> &entries, int marisaFlags = 0);

} // namespace morvelle

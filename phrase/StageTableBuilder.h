#pragma once

#include "DictionaryTree.h"

#include <QByteArray>

namespace morvelle::phrase
{

// Compiles one dictionary tree into the stage table of PhraseDataFormat.h: one trie over the
// code points of all its keys, where each node already holds the entry the tree's policies
// choose for a text that walks down to it and no further. Deterministic: the same tree gives
// the same bytes.
QByteArray buildStageTable(const DictionaryTree &tree);
// The same, the tree's lexicons let go as soon as their entries are written: where the tree
// holds the last references, a large dictionary's text is freed before the rest of its table
// is built.
QByteArray buildStageTable(DictionaryTree &&tree);

} // namespace morvelle::phrase

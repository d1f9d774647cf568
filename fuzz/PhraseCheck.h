#pragma once

#include <QByteArrayView>
#include <QString>

namespace morvelle
{

// Reads a phrase case from arbitrary bytes and checks what loading and converting it gives.
// The first byte, modulo 4, picks the case:
//   0: the rest is a text dictionary: it loads, or a ConfigurationError names the file; loaded,
//      its keys are sorted, unique and valid UTF-8, and a configuration of it converts soundly
//      (each lane the same as the general walk, and each kernel the same as the scalar one, on
//      the text and on it repeated to a length where the lanes run; the same in UTF-8 and UTF-16,
//      the same cut anywhere as whole, details that fit);
//   1: the rest, past four bytes that say how, is read as a text dictionary whose entries are
//      written by marisa as an .ocd2 dictionary (its levels of tries and node order picked by
//      the first byte), then cut short, or with a byte of its headers or trie changed, or one
//      of its values: it loads as those entries when unchanged, and otherwise loads entries
//      that are sound or fails with a ConfigurationError that names it; it never crashes;
//   2, 3: the rest is a configuration, a NUL, a text dictionary "d.txt" beside it, a NUL, and
//      a text: the configuration loads (3: with the tofu-risk dictionaries) or fails with a
//      ConfigurationError, and loaded, converts the text soundly.
// Returns an empty string when all holds, else what went wrong. Shared by the fuzz target and
// the test that replays the corpus.
QString checkPhraseCase(QByteArrayView bytes);

} // namespace morvelle

#pragma once

#include <QByteArrayView>
#include <QString>

namespace morvelle
{

// Loads arbitrary bytes as dictionary "JF" and checks the outcome: either a DictionaryError, or a
// dictionary that is well formed, holds exactly what the bytes say and converts soundly.
// Returns an empty string when all holds, else what went wrong. Shared by the fuzz target and
// the test that replays the corpus.
QString checkDictionaryBytes(QByteArrayView bytes);

} // namespace morvelle

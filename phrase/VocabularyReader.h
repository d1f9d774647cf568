#pragma once

#include "Lexicon.h"

#include <QByteArrayView>
#include <QString>

namespace morvelle::phrase
{

// A word list with frequencies, as segmenters keep them: one word a line, then a space and how
// often it occurs (a whole number), then anything else (a part of speech), which is ignored.
// Lines are read as a text dictionary's (DictionaryLines.h). Each word becomes an entry whose one
// value is its frequency. Throws ConfigurationError naming `fileName` and the line for a line
// without a frequency, a word given twice (a duplicate key), or a word Lexicon::faultIn()
// rejects.
Lexicon readWordFrequencies(QByteArrayView bytes, const QString &fileName);

} // namespace morvelle::phrase

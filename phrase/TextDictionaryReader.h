#pragma once

#include "Lexicon.h"

#include <QByteArray>
#include <QString>

namespace morvelle::phrase
{

// A text dictionary: one entry a line, the key, a tab, then the values separated by single
// spaces (the first is the conversion). A UTF-8 byte order mark at the start, empty lines and
// lines starting with '#' are skipped; a line ends at LF, and its content at the first CR or
// NUL, so CR LF files read as LF files. Throws ConfigurationError naming `fileName` and the line
// for a line without a tab, a duplicate key, or an entry Lexicon::faultIn() rejects.
// The lexicon keeps `bytes` (shared, not copied) and refers to its keys and values in place.
Lexicon readTextDictionary(const QByteArray &bytes, const QString &fileName);

} // namespace morvelle::phrase

#pragma once

#include <QString>

// The corrections a reader made with "总是改为": for each standard (each conversion id), a file of
// the marked source text and the output chosen for it, one entry a line in OpenCC's text
// dictionary format (key, tab, value; '#' comments), which every later conversion by that id
// applies (phrase/UserPhrases.h) and which `morvelle-convert --user-phrases` takes as it is.
// The user may edit and share it.
namespace corrections
{

// $XDG_CONFIG_HOME/Quendrisol/Morvelle/corrections-<id>.txt (Qt's generic configuration folder).
QString fileFor(const QString &conversionId);

// Records `source` → `chosen` in the file of `conversionId`: a line for that key already there is
// replaced, every other line (comments too) kept; the file and its folder are made when missing.
// Written whole or not at all. Throws TextFileError when it cannot be written.
void record(const QString &conversionId, const QString &source, const QString &chosen);

} // namespace corrections

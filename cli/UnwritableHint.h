#pragma once

#include "Encoding.h"
#include "StreamError.h"

#include <QString>

namespace morvelle::cli
{

// What to add to the message of a character the output encoding cannot hold, when another
// standard would have given one it holds: Big5 has the Taiwan standard's characters, so for s2t
// and s2hk "; the Taiwan standard gives 為 (U+70BA), which Big5 holds: try -c s2tw". Empty
// otherwise.
QString unwritableHint(const StreamError &error, const Encoding &output,
                       const QString &conversionId);

} // namespace morvelle::cli

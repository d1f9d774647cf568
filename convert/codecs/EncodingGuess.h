#pragma once

#include "Encoding.h"

#include <QByteArrayView>
#include <optional>

namespace morvelle
{

// The encoding the start of an input most likely is in, once `refused` found it invalid:
// UTF-16 by its byte order mark, by the NULs of its ASCII, or (Chinese text with little ASCII)
// by most of its units being Chinese characters and punctuation; otherwise UTF-8, GB18030 or Big5
// where the bytes read cleanly and give Chinese text (enough of its commonest characters), UTF-8
// first, then whichever of the other two gives more of them. Nothing when no other reading makes
// sense. `head` may end inside a character.
std::optional<Encoding> guessEncoding(QByteArrayView head, const Encoding &refused);

} // namespace morvelle

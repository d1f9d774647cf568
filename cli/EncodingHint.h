#pragma once

#include "Encoding.h"
#include "StreamError.h"

#include <QByteArrayView>
#include <QString>

namespace morvelle::cli
{

// What to add to the message of an input found invalid in the encoding it was read in, when its
// first bytes (`head`, which hold the bad byte) read as another: "; it reads as GB18030: try
// --input-encoding GB18030". Empty for any other error.
QString encodingHint(const StreamError &error, const Encoding &input, QByteArrayView head);

} // namespace morvelle::cli

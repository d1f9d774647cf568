#pragma once

#include <QByteArrayView>
#include <QString>

namespace morvelle
{

// Reads a conversion case from arbitrary bytes and checks that converting it block by block
// gives exactly what converting it in one go gives: the same bytes, or the same error at the
// same byte offset. Qt's own decoder and encoder, run over the whole input, must agree: with the
// bytes of a success, and with an error (the input is invalid, or the character unencodable, and
// nothing before the offset is invalid). Every kernel the processor runs gives what the scalar
// one gives, in one go and in blocks. Returns an empty string when all holds, else what differs.
//
// With input and output in one of GBK, GB18030 and Big5, a character that is not converted must
// keep its bytes. The first byte picks the input and output encodings, the direction and whether
// the character table converts directly or through a converter that is not a table (from 72 on,
// alternately); the next four give the block sizes, used in turn (0 feeds an empty block); the
// rest is the input.
QString checkStreamCase(QByteArrayView fuzzInput);

} // namespace morvelle

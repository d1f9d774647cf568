#pragma once

#include <QByteArrayView>
#include <QString>

namespace morvelle
{

// Reads a transcoding case from arbitrary bytes and checks that every kernel the processor runs
// gives what the scalar one gives, piece by piece: the decoders of UTF-16, UTF-32, GBK, GB18030
// and Big5 to UTF-8 (the UTF-8, the error and stop offsets, whether a character would be written
// back otherwise, the input offset of UTF-8 offsets), and the writer of UTF-8 in each (the bytes
// and the offset of the first character it cannot hold). The first byte picks the encoding, the
// direction and, decoding legacy bytes, whether unfaithful characters are looked out for; the
// next two give the size of the pieces; the rest is the input (written from UTF-8: read as
// UTF-16LE units and made valid UTF-8). Returns an empty string when all holds, else what
// differs.
QString checkCodecCase(QByteArrayView fuzzInput);

} // namespace morvelle

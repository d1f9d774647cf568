#pragma once

#include "Encoding.h"

#include <QByteArray>
#include <QByteArrayView>

namespace morvelle
{

// UTF-16 or UTF-32 of a definite byte order decoded straight to UTF-8, for converters that work
// on UTF-8. What UTF-8 cannot hold (an unpaired UTF-16 surrogate) stops the decoding: the
// caller takes such text another way. Invalid are a unit cut off by the end of the input and a
// UTF-32 unit that is no character (a surrogate half, a value past U+10FFFF).
class UnitUtf8Decoder
{
public:
    struct Decoded {
        QByteArrayView utf8;      // the whole characters before `errorAt` or `stoppedAt`
        qsizetype errorAt = -1;   // offset in the piece of an invalid unit
        qsizetype stoppedAt = -1; // offset in the piece of a unit UTF-8 cannot hold
    };

    explicit UnitUtf8Decoder(const Encoding &encoding);

    // `piece` starts with a unit. A unit (or a high surrogate) cut off by the end of the piece
    // is left out, unless the piece ends the input.
    Decoded decode(QByteArrayView piece, bool atEnd);
    // The offset in the latest piece of the character that starts at a UTF-8 offset of its
    // decoding.
    qsizetype inputOffsetOf(qsizetype utf8Offset) const;

private:
    int m_width;
    bool m_littleEndian;
    QByteArray m_utf8;
    qsizetype m_decodedInput = 0; // bytes of the latest piece decoded to m_utf8
};

} // namespace morvelle

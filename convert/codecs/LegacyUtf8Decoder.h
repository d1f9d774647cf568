#pragma once

#include "CharacterOutputTable.h"
#include "Encoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace morvelle
{

class LegacyDecodeTable;

// GBK, GB18030 or Big5 bytes decoded straight to UTF-8, validated as Qt's decoder judges them,
// for converters that work on UTF-8. Remembers the latest piece so that it can say which input
// byte any UTF-8 offset of it came from.
class LegacyUtf8Decoder
{
public:
    struct Decoded {
        QByteArrayView utf8;     // the whole characters before any error
        qsizetype errorAt = -1;  // offset in the piece of the first invalid byte, or -1
        bool unfaithful = false; // some character would not be encoded back to its own bytes
    };

    // `markUnfaithful`: look out for characters the encoding would write differently.
    LegacyUtf8Decoder(const Encoding &encoding, bool markUnfaithful);

    // A character cut off by the end of the piece is left out, unless the piece ends the input.
    Decoded decode(QByteArrayView piece, bool atEnd);
    // The offset in the latest piece of the character that starts at a UTF-8 offset of its
    // decoding, or of the end of the last character before it.
    qsizetype inputOffsetOf(qsizetype utf8Offset) const;
    // The same for ascending offsets, in one walk.
    std::vector<qsizetype> inputOffsetsOf(const std::vector<qsizetype> &utf8Offsets) const;

private:
    // Where a stretch of the piece starts and its decoding does; offsets between two of them
    // are found by walking from the one before.
    struct Checkpoint {
        qsizetype input;
        qsizetype utf8;
    };
    template <typename Kernel> Decoded decodeWith(QByteArrayView piece, bool atEnd);
    int utf8LengthAt(const uchar *character, qsizetype &length) const;

    const LegacyDecodeTable &m_keys;
    CharacterOutputTable m_table;
    QByteArrayView m_piece;
    QByteArray m_utf8;
    std::vector<Checkpoint> m_checkpoints;
};

} // namespace morvelle

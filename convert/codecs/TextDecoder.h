#pragma once

#include "Encoding.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <optional>
#include <vector>

namespace morvelle
{

// Bytes of one encoding to UTF-16 through QStringDecoder, block after block, with the decoder's
// state carried over. Reports where the first bad byte is (for UTF-32 also a surrogate half or
// a value past U+10FFFF, which Qt's decoder would let through), counted from the start of the whole
// input, and can say which input character produced any unit of the latest block. For UTF-16 and
// UTF-32 (UTF-8 and the legacy encodings have decoders of their own, Utf8Scan.h and
// LegacyScan.h). A byte order mark is kept as U+FEFF.
class TextDecoder
{
public:
    explicit TextDecoder(const Encoding &encoding);
    TextDecoder(const TextDecoder &) = delete;
    TextDecoder &operator=(const TextDecoder &) = delete;

    // Appends the units of the next block to `units`; `atEnd` marks the last block, after which
    // a character left incomplete is an error. Returns the input offset of the first bad byte,
    // or -1; when it is not -1, only the units before that byte were appended and the decoder
    // must not be used again.
    qint64 decode(QByteArrayView block, bool atEnd, QString &units);

    // Input offset of the first byte of the character that gave unit `index` of what the latest
    // decode call appended.
    qint64 offsetOfUnit(qsizetype index);
    // The same for every unit from `index` to the end of what the latest call appended.
    std::vector<qint64> offsetsOfUnitsFrom(qsizetype index);

    // The encoding as read: UTF-16 and UTF-32 in the byte order their mark gave (big-endian
    // without one), once the first bytes have come.
    const Encoding &encoding() const { return m_encoding; }

private:
    // A QStringDecoder that can also be told the input has ended.
    class Decoder : public QStringDecoder
    {
    public:
        using QStringDecoder::QStringDecoder;
        // Bytes held back as the start of an incomplete character, once nothing more will come.
        qsizetype pendingAtEnd();
    };

    void startDecoders(const Encoding &encoding);
    qint64 decodeWithQt(QByteArrayView block, bool atEnd, QString &units);
    qint64 firstInvalidUtf32Unit(QByteArrayView block);
    void advanceShadow();
    void replayShadow();

    Encoding m_encoding;
    qint64 m_position = 0;   // input bytes taken so far
    QByteArray m_block;      // the bytes of the latest decode call
    qint64 m_blockStart = 0; // their input offset

    // "UTF-16" and "UTF-32" take their byte order from a byte order mark, or else big-endian, as
    // the Unicode standard says: the first bytes wait here until there are enough to tell.
    qsizetype m_byteOrderWidth = 0;
    QByteArray m_head;
    QByteArray m_unitTail; // UTF-32: the start of a unit cut off by the latest block

    // `m_decoder` runs ahead; `m_shadow` trails at the start of the latest block,
    // so that an error in it can be found byte by byte without slowing the good path down.
    // Built in place, never moved: Qt 6.4's ICU decoders count errors through a pointer to
    // their own state, which a move leaves behind.
    std::optional<Decoder> m_decoder;
    std::optional<Decoder> m_shadow;
    bool m_shadowCurrent = true; // the shadow has taken m_block too
    qint64 m_charStart = 0;      // input offset where the shadow's next character starts
    std::vector<qint64> m_unitOffsets;
    qint64 m_replayBadByte = -1;
};

} // namespace morvelle

#pragma once

#include "Encoding.h"
#include "StreamError.h"
#include "TextConverter.h"
#include "TextDecoder.h"
#include "TextEncoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace morvelle
{

// Converts encoded bytes block by block: decode, convert, encode. Every byte that is no converted
// character comes out as it went in; a byte order mark at the start is kept (dropped only where
// the output encoding has no way to write it, such as GBK or Big5). UTF-8 to UTF-8 takes a
// direct path that never builds UTF-16.
//
// Blocks may be cut anywhere, even inside a character or a phrase: what the converter does not
// consume waits for the next block, so the result, and any error with its offset, are the same
// as for convertBytes() on the whole input. Errors are StreamError: the offset of the first byte
// that is invalid in the input encoding, or the code point and offset of the first character the
// output encoding cannot hold (the offset of the input that gave it), whichever comes first in
// the input. After an error the converter must not be used again.
class StreamConverter
{
public:
    StreamConverter(std::shared_ptr<const TextConverter> converter, const Encoding &input,
                    const Encoding &output);
    // Not copied, not moved: Qt's ICU converters must stay where they were made.
    StreamConverter(const StreamConverter &) = delete;
    StreamConverter &operator=(const StreamConverter &) = delete;

    // Appends the conversion of the next block to `out`.
    void convert(QByteArrayView block, QByteArray &out);
    // Ends the input; throws if it ended inside a character.
    void finish(QByteArray &out);

private:
    void step(QByteArrayView block, bool atEnd, QByteArray &out);

    void convertUtf8Directly(QByteArrayView block, bool atEnd, QByteArray &out);
    qsizetype convertUtf8Piece(QByteArrayView piece, qint64 start, bool atEnd, QByteArray &out);

    void convertThroughUtf16(QByteArrayView block, bool atEnd, QByteArray &out);
    void encodeConverted(QStringView offered, bool atEnd, QByteArray &out);
    qint64 inputOffsetOfOutputUnit(QStringView offered, bool atEnd, qsizetype outputIndex);
    qint64 offsetOfHeldOrNewUnit(qsizetype index);
    void holdUnconsumed(qsizetype consumed);
    TextEncoder &encoder();

    std::shared_ptr<const TextConverter> m_converter;
    Encoding m_input;
    Encoding m_output;
    bool m_direct;         // UTF-8 in and out, through convertUtf8Directly
    bool m_atStart = true; // nothing written yet: a byte order mark may come

    // The direct path: the input offset of the first byte not yet converted, and the bytes from
    // there on that the converter left for the next block.
    qint64 m_consumed = 0;
    QByteArray m_held;

    // The path through UTF-16: units the converter left (a high surrogate waiting for its
    // partner, the tail of a phrase) with their input offsets, then those of the latest block.
    TextDecoder m_decoder;
    std::optional<TextEncoder> m_encoder; // made once the output's byte order is known
    QString m_units;
    std::vector<qint64> m_heldOffsets;
    QString m_converted;
};

// The whole input at once; the same result as a StreamConverter fed any blocks.
QByteArray convertBytes(QByteArrayView bytes, std::shared_ptr<const TextConverter> converter,
                        const Encoding &input = Encoding::utf8(),
                        const Encoding &output = Encoding::utf8());

} // namespace morvelle

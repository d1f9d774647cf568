#pragma once

#include "Encoding.h"
#include "LegacyUtf8Decoder.h"
#include "PendingInput.h"
#include "StreamPath.h"
#include "TextConverter.h"
#include "UnitUtf8Decoder.h"
#include "UnwritableSource.h"
#include "Utf8OutputWriter.h"

#include <memory>
#include <optional>

namespace morvelle
{

// Any converter on UTF-8, GBK, GB18030, Big5 or UTF-16 and UTF-32 of a definite byte order, to
// any output but UTF-8 from UTF-8 (which Utf8DirectPath takes): the input is read as UTF-8
// (decoded to it directly), the converter's UTF-8 conversion runs on it, and its output is
// written in the output encoding. UTF-16 that UTF-8 cannot hold (an unpaired surrogate) hands the rest of the stream, from the last place the converter consumed up to,
// to a Utf16WorkingPath.
// What the converter holds back waits, as input bytes, for the next block. Where input and
// output are one legacy encoding and a character would not be written back as it came, the
// converter's sources say which pieces it left alone: those keep their bytes.
class Utf8WorkingPath : public StreamPath
{
public:
    // The output encoding in a definite byte order.
    Utf8WorkingPath(std::shared_ptr<const TextConverter> converter, const Encoding &input,
                    const Encoding &output);

    void convert(QByteArrayView block, bool atEnd, QByteArray &out) override;

private:
    struct Piece {
        QByteArrayView input;
        qint64 start;        // the input offset of its first byte
        QByteArrayView utf8; // its text
        bool atEnd;          // no more text follows
        bool unfaithful;
    };

    qsizetype convertThroughUtf8(QByteArrayView piece, qint64 start, bool atEnd, QByteArray &out);
    void write(const Piece &piece, QByteArray &out);
    void writeKeepingPieces(const Piece &piece, const ConversionDetails &details,
                            qsizetype consumed, QByteArray &out);
    qsizetype dropByteOrderMark();
    [[noreturn]] void throwUnencodable(const Piece &piece, const UnwritableSource &source);
    qsizetype inputOffsetOf(qsizetype utf8Offset) const;
    qsizetype handOver(QByteArrayView rest, qint64 start, bool atEnd, QByteArray &out);
    void convertByFallback(QByteArrayView block, bool atEnd, QByteArray &out);

    std::shared_ptr<const TextConverter> m_converter;
    Encoding m_input;
    Encoding m_output;
    std::optional<LegacyUtf8Decoder> m_decoder;   // for legacy input
    std::optional<UnitUtf8Decoder> m_unitDecoder; // for UTF-16 and UTF-32 input
    std::unique_ptr<StreamPath> m_fallback;       // takes the stream on from m_fallbackStart
    qint64 m_fallbackStart = 0;
    Utf8OutputWriter m_writer;
    PendingInput m_pending;
    QByteArray m_converted;
    bool m_atStart = true; // nothing converted yet: a byte order mark may come
};

} // namespace morvelle

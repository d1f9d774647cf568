#pragma once

#include "ConversionTable.h"
#include "Dictionary.h"
#include "StreamError.h"
#include "TextDecoder.h"
#include "TextEncoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace morvelle
{

// Converts encoded bytes block by block: decode, map every UTF-16 code unit through the
// dictionary's table, encode. Every byte that is no converted character comes out as it went in;
// a byte order mark at the start is kept (dropped only where the output encoding has no way to
// write it, such as GBK or Big5). UTF-8 to UTF-8 takes a direct path that never builds UTF-16.
//
// Blocks may be cut anywhere, even inside a character: the result, and any error with its
// offset, are the same as for convertBytes() on the whole input. Errors are StreamError:
// the offset of the first byte that is invalid in the input encoding, or the code point and
// offset of the first character the output encoding cannot hold, whichever comes first in the
// input. After an error the converter must not be used again.
class StreamConverter
{
public:
    // Encoding names are those QStringDecoder and QStringEncoder accept ("UTF-8", "UTF-16LE",
    // "GBK", "Big5", ...); throws std::invalid_argument for any other.
    StreamConverter(const Dictionary &dictionary, const QString &inputEncoding,
                    const QString &outputEncoding);
    // Not copied, not moved: Qt's ICU converters must stay where they were made.
    StreamConverter(const StreamConverter &) = delete;
    StreamConverter &operator=(const StreamConverter &) = delete;

    // Appends the conversion of the next block to `out`.
    void convert(QByteArrayView block, QByteArray &out);
    // Ends the input; throws if it ended inside a character.
    void finish(QByteArray &out);

    // True when Qt can both decode and encode the named encoding.
    static bool isSupportedEncoding(const QString &name);
    // The encoding's usual spelling ("utf8" gives "UTF-8"), for messages.
    static QString canonicalEncodingName(const QString &name);

private:
    void step(QByteArrayView block, bool atEnd, QByteArray &out);
    void transcodeUtf8(QByteArrayView block, bool atEnd, QByteArray &out);
    qsizetype transcodeUtf8Piece(QByteArrayView piece, qint64 offset, bool atEnd, QByteArray &out);
    void convertThroughUtf16(QByteArrayView block, bool atEnd, QByteArray &out);
    qint64 offsetOfUnit(qsizetype index, qsizetype held);

    ConversionTable m_table;
    QString m_inputEncoding;
    QString m_outputEncoding;
    bool m_direct;         // UTF-8 in and out, through transcodeUtf8
    bool m_atStart = true; // nothing written yet: a byte order mark may come
    bool m_dropLeadingBom;

    // The direct path: input offset of the next block, and a sequence its predecessor cut off.
    qint64 m_position = 0;
    QByteArray m_carry;

    // The path through UTF-16. A high surrogate that ends a block waits for its partner.
    TextDecoder m_decoder;
    TextEncoder m_encoder;
    QString m_units;
    qint64 m_heldOffset = 0;
};

// The whole input at once; the same result as a StreamConverter fed any blocks.
QByteArray convertBytes(QByteArrayView bytes, const Dictionary &dictionary,
                        const QString &inputEncoding = QStringLiteral("UTF-8"),
                        const QString &outputEncoding = QStringLiteral("UTF-8"));

} // namespace morvelle

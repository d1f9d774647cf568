#pragma once

#include "Encoding.h"
#include "StreamError.h"
#include "StreamPath.h"
#include "StreamRoute.h"
#include "TextConverter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <optional>

namespace morvelle
{

// Converts encoded bytes block by block: decode, convert, encode. Every byte that is no converted
// character comes out as it went in; a byte order mark at the start is kept (dropped only where
// the output encoding has no way to write it, such as GBK or Big5).
//
// The way through is chosen once, for the encodings and what the converter offers (pathFor()).
// UTF-8, GBK, GB18030, Big5, and UTF-16 and UTF-32 of a stated byte order are read and written by
// the project's own scanners, decoders and tables (learnt from Qt's codecs); Qt reads "UTF-16"
// and "UTF-32" whose byte order comes from their mark, and writes UTF-16 and UTF-32 for them.
//
// Blocks may be cut anywhere, even inside a character or a phrase: what the converter does not
// consume waits for the next block, so the result, and any error with its offset, are the same
// as for convertBytes() on the whole input. Errors are StreamError: the offset of the first byte
// that is invalid in the input encoding, or the code point and offset of the first character the
// output encoding cannot hold (the offset of the input that gave it), whichever comes first in
// the input. Where input and output are the same encoding, every character that is not
// converted keeps its bytes. After an error the converter must not be used again.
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

    // The first bytes of the input (up to 64 KiB), kept so that after an error a caller can
    // judge what the input may be in (guessEncoding()).
    QByteArrayView head() const { return m_head; }

    // The way it goes (see pathFor()).
    StreamRoute route() const { return m_route; }

private:
    void convertOrHold(QByteArrayView block, bool atEnd, QByteArray &out);
    void holdOrThrow(const StreamError &error, QByteArrayView block, bool atEnd);
    [[noreturn]] void throwHeld();

    std::unique_ptr<StreamPath> m_path;
    StreamRoute m_route;
    Encoding m_input;
    QByteArray m_head;
    // The last few bytes before the latest block, and how many came before them: an invalid
    // sequence the paths report starts in them or in the block.
    QByteArray m_recent;
    qint64 m_recentStart = 0;
    // An invalid sequence found before all its bytes came: the error waits for them (so the
    // message is the same however the input is cut), then is thrown.
    std::optional<StreamError> m_held;
    QByteArray m_heldBytes;
};

// The whole input at once; the same result as a StreamConverter fed any blocks.
QByteArray convertBytes(QByteArrayView bytes, std::shared_ptr<const TextConverter> converter,
                        const Encoding &input = Encoding::utf8(),
                        const Encoding &output = Encoding::utf8());

} // namespace morvelle

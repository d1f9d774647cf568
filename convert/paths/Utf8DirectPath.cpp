/*
 * Feeds blocks through PendingInput to the converter's UTF-8 conversion, which appends straight to
 * the output.
 */
#include "Utf8DirectPath.h"

#include "StreamError.h"

namespace morvelle
{

Utf8DirectPath::Utf8DirectPath(std::shared_ptr<const TextConverter> converter)
    : m_converter(std::move(converter))
{
}

void Utf8DirectPath::convert(QByteArrayView block, bool atEnd, QByteArray &out)
{
    m_pending.feed(block, atEnd, [&](QByteArrayView piece, qint64 start, bool pieceEnds) {
        const ConversionStep step = m_converter->convertUtf8(piece, pieceEnds, out);
        // invalidAt counts within the piece, which may begin with held bytes; adding start gives
        // the offset in the whole input.
        if (step.invalidAt >= 0)
            throw StreamError::invalidInput(Encoding::utf8().name(), start + step.invalidAt);
        return step.consumed;
    });
}

} // namespace morvelle

#include "PieceStream.h"

#include "CallFailure.h"
#include "Encoding.h"
#include "Utf8Validation.h"
#include "WholeConversion.h"

#include <algorithm>

namespace morvelle::library
{

PieceStream::PieceStream(const morvelle_converter &converter, Output output)
    : m_converter(converter.converter)
{
    if (output == Output::Records)
        m_records.emplace(requirePhrase(converter));
}

void PieceStream::feed(QByteArrayView piece)
{
    refuseAfterEnd();
    // Most pieces are consumed whole but for a tail: convert them in place, keep only the tail.
    if (!m_pending.isEmpty())
        m_pending.append(piece);
    const QByteArrayView text = m_pending.isEmpty() ? piece : QByteArrayView(m_pending);
    const phrase::Utf8Validity validity = phrase::validateUtf8(text.sliced(m_validated), false);
    if (validity.errorAt >= 0) {
        const qsizetype invalidAt = m_validated + validity.errorAt;
        bool cutShort = false;
        Encoding::utf8().badSequence(text.sliced(invalidAt), &cutShort);
        if (!cutShort)
            stopAt(text, invalidAt);
        // The bad sequence may go on in the next piece, and the message shows all of it: it
        // waits, and what comes before it is converted as far as it can be yet.
        convertBefore(text, invalidAt);
        return;
    }
    m_validated += validity.validLength;
    convert(text, false);
}

void PieceStream::finish()
{
    refuseAfterEnd();
    convert(m_pending, true);
    m_finished = true;
}

void PieceStream::convert(QByteArrayView text, bool atEnd)
{
    const ConversionStep step = m_records ? m_records->write(text, atEnd, m_output)
                                          : m_converter->convertUtf8(text, atEnd, m_output);
    if (step.invalidAt >= 0) {
        const CallFailure failure = invalidUtf8At(text, step.invalidAt, m_pendingStart);
        m_failure = QString::fromUtf8(failure.what());
        m_pending.clear();
        throw failure;
    }
    m_pendingStart += step.consumed;
    m_validated = std::max<qsizetype>(0, m_validated - step.consumed);
    m_pending = text.sliced(step.consumed).toByteArray(); // a copy first: `text` may be m_pending
}

void PieceStream::convertBefore(QByteArrayView text, qsizetype invalidAt)
{
    const ConversionStep step =
        m_records ? m_records->write(text.first(invalidAt), false, m_output)
                  : m_converter->convertUtf8(text.first(invalidAt), false, m_output);
    m_pendingStart += step.consumed;
    m_validated = invalidAt - step.consumed;
    m_pending = text.sliced(step.consumed).toByteArray(); // a copy first: `text` may be m_pending
}

// The output gets the conversion of the text before the invalid byte, as if it ended there.
void PieceStream::stopAt(QByteArrayView text, qsizetype invalidAt)
{
    const CallFailure failure = invalidUtf8At(text, invalidAt, m_pendingStart);
    m_failure = QString::fromUtf8(failure.what());
    convert(text.first(invalidAt), true);
    m_pending.clear();
    throw failure;
}

void PieceStream::refuseAfterEnd() const
{
    if (!m_failure.isEmpty())
        throw usageFailure(QStringLiteral("the stream stopped at an earlier failure: ") +
                           m_failure);
    if (m_finished)
        throw usageFailure(QStringLiteral("the stream is finished"));
}

} // namespace morvelle::library

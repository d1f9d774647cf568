/*
 * Suggests another input encoding, but only for invalid input whose bad byte lies inside `head`
 * and for which guessEncoding() finds a candidate.
 */
#include "EncodingHint.h"

#include "EncodingGuess.h"

namespace morvelle::cli
{

QString encodingHint(const StreamError &error, const Encoding &input, QByteArrayView head)
{
    if (error.kind() != StreamError::Kind::InvalidInput || error.byteOffset() >= head.size())
        return {};
    const std::optional<Encoding> guess = guessEncoding(head, input);
    if (!guess)
        return {};
    return QStringLiteral("; it reads as %1: try --input-encoding %1").arg(guess->name());
}

} // namespace morvelle::cli

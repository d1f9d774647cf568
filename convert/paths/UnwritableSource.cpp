/*
 * Traces a character that the output encoding cannot hold back to the input character behind it.
 * The search narrows first to the piece of output that contains the failing offset, then to a
 * character within it, by pairing input and output characters. For callers that have no pieces,
 * findAgain repeats the conversion with sources requested and then searches the same way.
 * Templates share the code between both text forms, with offsets in bytes for UTF-8 and in 16-bit
 * units for UTF-16.
 */
#include "UnwritableSource.h"

#include "Utf8Lead.h"

#include <QString>

namespace morvelle
{

namespace
{

// Characters of UTF-8 and UTF-16 text: where each starts and what it is.
struct Utf8Text {
    QByteArrayView text;

    qsizetype size() const { return text.size(); }
    bool startsCharacter(qsizetype at) const
    {
        // Continuation bytes have the form 10xxxxxx: in E4 B8 AD, E4 masks to C0 and starts a
        // character, while B8 and AD mask to 80 and do not.
        return (static_cast<uchar>(text[at]) & 0xC0) != 0x80;
    }
    char32_t codePointAt(qsizetype at) const
    {
        return utf8::codePointAt(reinterpret_cast<const uchar *>(text.data()) + at,
                                 text.size() - at);
    }
};

struct Utf16Text {
    QStringView text;

    qsizetype size() const { return text.size(); }
    bool startsCharacter(qsizetype at) const
    {
        // A low surrogate belongs to the character before it only after a high one. A lone
        // surrogate is a character of its own, and codePointAt returns its bare unit.
        return !(text[at].isLowSurrogate() && at > 0 && text[at - 1].isHighSurrogate());
    }
    char32_t codePointAt(qsizetype at) const
    {
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(text[at], text[at + 1]);
        return text[at].unicode();
    }
};

// The starts of the characters of [from, to).
template <typename Text>
std::vector<qsizetype> characterStarts(const Text &text, qsizetype from, qsizetype to)
{
    std::vector<qsizetype> starts;
    for (qsizetype at = from; at < to; ++at) {
        if (text.startsCharacter(at))
            starts.push_back(at);
    }
    return starts;
}

template <typename Text>
UnwritableSource sourceOf(const std::vector<SourcePiece> &sources, const Text &input,
                          const Text &output, qsizetype outputOffset)
{
    // The piece whose output holds the character: the last to start at or before it.
    std::size_t piece = 0;
    // Relies on pieces sorted by output offset. Where several share one, the last wins: with
    // starts 0, 4, 4, 7 and offset 4 the result is piece 2, because piece 1 produced no output.
    for (std::size_t k = 0; k < sources.size() && sources[k].outputOffset <= outputOffset; ++k)
        piece = k;
    const bool known = !sources.empty();
    const qsizetype inputFrom = known ? sources[piece].inputOffset : 0;
    const qsizetype outputFrom = known ? sources[piece].outputOffset : 0;
    // With no pieces, the whole input and output count as a single one.
    const bool last = !known || piece + 1 == sources.size();
    const qsizetype inputTo = last ? input.size() : sources[piece + 1].inputOffset;
    const qsizetype outputTo = last ? output.size() : sources[piece + 1].outputOffset;
    const std::vector<qsizetype> inputs = characterStarts(input, inputFrom, inputTo);
    const std::vector<qsizetype> outputs = characterStarts(output, outputFrom, outputTo);
    qsizetype at = inputFrom;
    // Input starts 0, 1 and output starts 0, 3 with offset 3 give input offset 1. Had the output
    // three characters against two of input, the piece's start would stand.
    if (!inputs.empty() && inputs.size() == outputs.size()) {
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            if (outputs[k] <= outputOffset)
                at = inputs[k];
        }
    }
    UnwritableSource source;
    source.inputOffset = at;
    // A piece may begin at the very end of the input, where there is no character to read.
    source.inputCodePoint = at < input.size() ? input.codePointAt(at) : 0;
    source.outputCodePoint = output.codePointAt(outputOffset);
    return source;
}

} // namespace

UnwritableSource unwritableSource(const std::vector<SourcePiece> &sources, QByteArrayView input,
                                  QByteArrayView output, qsizetype outputOffset)
{
    return sourceOf(sources, Utf8Text{input}, Utf8Text{output}, outputOffset);
}

UnwritableSource unwritableSource(const std::vector<SourcePiece> &sources, QStringView input,
                                  QStringView output, qsizetype outputOffset)
{
    return sourceOf(sources, Utf16Text{input}, Utf16Text{output}, outputOffset);
}

namespace
{

ConversionStep convertAgain(const TextConverter &converter, QByteArrayView input, bool atEnd,
                            QByteArray &out, ConversionDetails &details)
{
    return converter.convertUtf8(input, atEnd, out, &details);
}

ConversionStep convertAgain(const TextConverter &converter, QStringView input, bool atEnd,
                            QString &out, ConversionDetails &details)
{
    return converter.convertUtf16(input, atEnd, out, &details);
}

template <typename View, typename Text>
UnwritableSource findAgain(const TextConverter &converter, View input, bool atEnd, View output,
                           qsizetype outputOffset)
{
    ConversionDetails details;
    details.wantSources = true;
    Text again;
    const ConversionStep step = convertAgain(converter, input, atEnd, again, details);
    // Input held back by the converter made no output and would upset the character counts of the
    // last piece, so it is cut off. The earlier output serves when the repeated one is too short
    // to contain outputOffset.
    return unwritableSource(details.sources, input.first(step.consumed),
                            again.size() > outputOffset ? View(again) : output, outputOffset);
}

} // namespace

UnwritableSource findUnwritableSource(const TextConverter &converter, QByteArrayView input,
                                      bool atEnd, QByteArrayView output, qsizetype outputOffset)
{
    return findAgain<QByteArrayView, QByteArray>(converter, input, atEnd, output, outputOffset);
}

UnwritableSource findUnwritableSource(const TextConverter &converter, QStringView input, bool atEnd,
                                      QStringView output, qsizetype outputOffset)
{
    return findAgain<QStringView, QString>(converter, input, atEnd, output, outputOffset);
}

} // namespace morvelle

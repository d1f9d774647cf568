/*
 * Hands an inner converter one character at a time and leaves the last two unconsumed while more
 * input may follow. Both directions list where characters start, settle how far they may go, then
 * convert up to there. No state is kept between calls: held characters are merely not counted as
 * consumed, so the caller has to pass them again.
 */
#include "HoldingConverter.h"

#include "Utf8Lead.h"

#include <vector>

namespace morvelle
{

namespace
{

// Characters held back while the input may go on.
constexpr qsizetype kHeldCharacters = 2;

qsizetype utf8Length(uchar lead)
{
    return utf8::sequenceLength(lead);
}

} // namespace

HoldingConverter::HoldingConverter(std::shared_ptr<const TextConverter> inner)
    : m_inner(std::move(inner))
{
}

ConversionStep HoldingConverter::convertUtf8(QByteArrayView text, bool atEnd, QByteArray &out,
                                             ConversionDetails *details) const
{
    // This first pass only finds where the valid text ends; its output is thrown away.
    QByteArray scratch;
    const ConversionStep valid = m_inner->convertUtf8(text, atEnd, scratch);
    const qsizetype end = valid.invalidAt >= 0 ? valid.invalidAt : valid.consumed;
    std::vector<qsizetype> starts;
    for (qsizetype at = 0; at < end; at += utf8Length(uchar(text[at])))
        starts.push_back(at);
    // An invalid byte ends the text as the real end does: nothing is held, so all before the error
    // comes out.
    const bool ends = atEnd || valid.invalidAt >= 0;
    const qsizetype kept =
        ends ? 0 : std::min<qsizetype>(kHeldCharacters, qsizetype(starts.size()));
    // With three one-byte characters and more to come, starts is 0, 1, 2 and two are kept, so used
    // is 1. With one or two characters it is 0.
    const qsizetype used = kept > 0 ? starts[starts.size() - size_t(kept)] : end;
    const qsizetype before = out.size();
    for (const qsizetype start : starts) {
        if (start >= used)
            break;
        // Output offsets count from where this call began, as out may already hold text.
        if (details && details->wantSources)
            details->sources.push_back({start, out.size() - before});
        const qsizetype length = utf8Length(uchar(text[start]));
        m_inner->convertUtf8(text.sliced(start, length), true, out);
    }
    return {used, valid.invalidAt};
}

ConversionStep HoldingConverter::convertUtf16(QStringView text, bool atEnd, QString &out,
                                              ConversionDetails *details) const
{
    std::vector<qsizetype> starts;
    for (qsizetype at = 0; at < text.size();) {
        starts.push_back(at);
        // A surrogate pair is one character; a lone surrogate counts as one of a single unit.
        at += text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()
                  ? 2
                  : 1;
    }
    const qsizetype kept =
        atEnd ? 0 : std::min<qsizetype>(kHeldCharacters, qsizetype(starts.size()));
    const qsizetype used = kept > 0 ? starts[starts.size() - size_t(kept)] : text.size();
    const qsizetype before = out.size();
    for (size_t i = 0; i < starts.size() && starts[i] < used; ++i) {
        if (details && details->wantSources)
            details->sources.push_back({starts[i], out.size() - before});
        const qsizetype next = i + 1 < starts.size() ? starts[i + 1] : text.size();
        // Passing true for the end keeps the inner converter from waiting for what follows.
        m_inner->convertUtf16(text.sliced(starts[i], next - starts[i]), true, out);
    }
    return {used, -1};
}

} // namespace morvelle

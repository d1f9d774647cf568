/*
 * Finds the hint by converting the one failing character again with the Taiwan counterpart of the
 * chosen conversion, then trial-encoding the result in the output encoding.
 */
#include "UnwritableHint.h"

#include "ConversionRegistry.h"
#include "TextConversion.h"
#include "TextEncoder.h"

namespace morvelle::cli
{

namespace
{

// The conversions whose output Big5 may not hold, and the one of the Taiwan standard to try.
QString taiwanAlternativeOf(const QString &conversionId)
{
    if (conversionId == u"s2t" || conversionId == u"s2hk")
        return QStringLiteral("s2tw");
    if (conversionId == u"s2hkp")
        return QStringLiteral("s2twp");
    return {};
}

} // namespace

QString unwritableHint(const StreamError &error, const Encoding &output,
                       const QString &conversionId)
{
    const QString alternative = taiwanAlternativeOf(conversionId);
    // A code point of 0 leaves nothing to convert again, so it gets no hint, like a conversion
    // without a counterpart.
    if (error.kind() != StreamError::Kind::UnencodableCharacter || alternative.isEmpty() ||
        output.family() != Encoding::Family::Big5 || error.inputCodePoint() == 0)
        return {};
    const char32_t input = error.inputCodePoint();
    const QString taiwanese =
        convertText(*sharedConverter(alternative), QString::fromUcs4(&input, 1));
    TextEncoder big5(output);
    QByteArray encoded;
    // Only a negative return, with every character encoded, leads to a hint; otherwise the advice
    // would end in the same failure.
    if (taiwanese.isEmpty() || big5.encode(taiwanese, encoded) >= 0)
        return {};
    const char32_t given = taiwanese.toUcs4().value(0);
    // The code point is padded to at least four digits: 0x70BA gives 70BA, 0xA7 gives 00A7.
    return QStringLiteral("; the Taiwan standard gives %1 (U+%2), which %3 holds: try -c %4")
        .arg(taiwanese)
        .arg(QString::number(uint(given), 16).toUpper().rightJustified(4, u'0'))
        .arg(output.name(), alternative);
}

} // namespace morvelle::cli

/*
 * Converts the same legacy bytes twice, with the converter as it is and with it wrapped in
 * ThroughUtf8Converter, and expects the same outcome. The wrapped run is the reference. Thrown
 * stream errors become values, so a failure is compared just like output. Inputs are both text
 * that the encoding can hold and raw bytes that may be malformed, so that good streams and errors
 * are both reached.
 */
#include "LegacyLaneCheck.h"

#include "StreamConverter.h"
#include "StreamOutcome.h"
#include "ThroughUtf8Converter.h"

#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <vector>

namespace morvelle
{

namespace
{

using Converter = std::shared_ptr<const TextConverter>;

// Long enough for the lane to run past its margin, short enough to convert in several ways;
// the whole at once (0), and blocks that cut characters and phrases.
constexpr int kRepeats = 3;
constexpr std::array<qsizetype, 2> kBlockSizes = {0, 7};

Outcome convertIn(QByteArrayView input, qsizetype blockSize, const Converter &converter,
                  const Encoding &in, const Encoding &out)
{
    try {
        if (blockSize == 0)
            return convertBytes(input, converter, in, out);
        StreamConverter stream(converter, in, out);
        QByteArray bytes;
        // The last block may be shorter: 16 bytes in blocks of 7 are fed as 7, 7 and 2.
        for (qsizetype at = 0; at < input.size(); at += blockSize)
            stream.convert(input.sliced(at, std::min(blockSize, input.size() - at)), bytes);
        // Brings out what the stream still holds back, and reports a character left incomplete at
        // the end.
        stream.finish(bytes);
        return bytes;
    } catch (const StreamError &error) {
        // Output gathered before the error is dropped here, so it is not part of the comparison.
        return error;
    }
}

QString checkInput(QByteArrayView input, const Converter &converter, const Encoding &in,
                   const Encoding &out)
{
    // The reference is made once, in one go, so the run in blocks also shows that cuts change
    // nothing.
    const Outcome expected =
        convertIn(input, 0, std::make_shared<ThroughUtf8Converter>(converter), in, out);
    for (const qsizetype blockSize : kBlockSizes) {
        const Outcome got = convertIn(input, blockSize, converter, in, out);
        if (!sameOutcome(got, expected))
            return QStringLiteral(
                       "%1 to %2 in blocks of %3 through the lane: %4, through UTF-8: %5")
                .arg(in.name(), out.name())
                .arg(blockSize)
                .arg(describe(got), describe(expected));
    }
    return {};
}

} // namespace

bool hasLegacyLane(const std::shared_ptr<const TextConverter> &converter, const QString &input,
                   const QString &output)
{
    // The stream converter is built just to ask which route it would take; nothing is converted.
    return StreamConverter(converter, Encoding::fromName(input), Encoding::fromName(output))
        .route()
        .legacyLane;
}

QByteArray encodableIn(const QString &text, const QString &encoding)
{
    QByteArray bytes;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        // A fresh encoder per character keeps one failure from marking the characters after it.
        // U+1F600, for instance, has no GBK code and adds nothing, while GB18030 holds it in four
        // bytes.
        QStringEncoder encoder(qPrintable(encoding), QStringConverter::Flag::Stateless);
        const QByteArray character = encoder.encode(QStringView(text).sliced(at, length));
        if (!encoder.hasError())
            bytes += character;
        at += length;
    }
    return bytes;
}

QString checkLegacyLane(const Converter &converter, QByteArrayView utf8, QByteArrayView raw)
{
    // Repeated before encoding, while the raw bytes are repeated as they are, so an incomplete
    // character at their end runs into their beginning.
    const QString text = QString::fromUtf8(utf8).repeated(kRepeats);
    const QByteArray rawRepeated = raw.toByteArray().repeated(kRepeats);
    // One encoding in and out (characters it would write differently keep their bytes), and
    // two by turns: characters the output cannot hold, or holds in four bytes.
    const std::vector<std::pair<QString, QString>> pairs = {
        {"GB18030", "GB18030"},
        raw.size() % 2 == 1 ? std::pair<QString, QString>{"GBK", "Big5"}
                            : std::pair<QString, QString>{"Big5", "GB18030"}};
    // The length of raw settles the second pair: 7 bytes give GBK to Big5, 8 bytes give Big5 to
    // GB18030.
    for (const auto &[inName, outName] : pairs) {
        // The first pair without a lane ends the whole check as passed, and later pairs are not
        // tried.
        if (!hasLegacyLane(converter, inName, outName))
            return {};
        const Encoding in = Encoding::fromName(inName);
        const Encoding out = Encoding::fromName(outName);
        for (const QByteArray &input : {encodableIn(text, inName), rawRepeated}) {
            if (const QString fault = checkInput(input, converter, in, out); !fault.isEmpty())
                return fault;
        }
    }
    return {};
}

} // namespace morvelle

/*
 * Builds a conversion case from fuzz bytes and judges it by three comparisons: one call against a
 * stream fed in blocks, the other kernels against the scalar one, and the result against Qt's
 * codecs. Stream errors are caught and kept as values, so a failed conversion is compared like a
 * successful one. Once one call and the stream agree, the checks against Qt look at the one-call
 * outcome alone: a success must match bytes made through Qt, and invalid input or an unencodable
 * character must be confirmed by it.
 */
#include "StreamCheck.h"

#include "ConversionRegistry.h"
#include "EachKernel.h"
#include "HoldingConverter.h"
#include "StreamConverter.h"
#include "StreamError.h"
#include "StreamOutcome.h"
#include "TextConversion.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <optional>

namespace morvelle
{

namespace
{

// The first byte of a case indexes this list, so changing its order or length gives saved inputs
// another meaning.
const std::array<QString, 6> kEncodings = {
    QStringLiteral("UTF-8"), QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE"),
    QStringLiteral("GBK"),   QStringLiteral("GB18030"),  QStringLiteral("Big5"),
};
constexpr qsizetype kHeaderSize = 5;
constexpr char16_t kByteOrderMark = 0xFEFF;

struct StreamCase {
    QString inputEncoding;
    QString outputEncoding;
    QString conversionId;
    bool holding; // through a converter that is not a character table
    std::array<qsizetype, kHeaderSize - 1> blockSizes;
    QByteArrayView input;
};

std::optional<StreamCase> readCase(QByteArrayView fuzzInput)
{
    if (fuzzInput.size() < kHeaderSize)
        return std::nullopt;
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(fuzzInput[at]); };
    const std::size_t encodings = kEncodings.size();
    const std::size_t pairs = encodings * encodings;
    // One byte holds four choices as digits of base 6, 6, 2 and 2. For 100, the encodings are 100
    // % 6 = 4 and 16 % 6 = 4, GB18030 both; 100 / 36 = 2 is even, which gives "jf"; 100 / 72 = 1
    // is odd, which gives the held converter.
    StreamCase streamCase{
        kEncodings[byte(0) % encodings],
        kEncodings[byte(0) / encodings % encodings],
        byte(0) / pairs % 2 == 0 ? QStringLiteral("jf") : QStringLiteral("fj"),
        byte(0) / (pairs * 2) % 2 == 1,
        {byte(1), byte(2), byte(3), byte(4)},
        fuzzInput.sliced(kHeaderSize),
    };
    return streamCase;
}

using Converter = std::shared_ptr<const TextConverter>;

// An error takes the place of the output, so anything converted before it is not compared.
Outcome convertOneShot(const StreamCase &streamCase, const Converter &converter)
{
    try {
        return convertBytes(streamCase.input, converter,
                            Encoding::fromName(streamCase.inputEncoding),
                            Encoding::fromName(streamCase.outputEncoding));
    } catch (const StreamError &error) {
        return error;
    }
}

Outcome convertStreamed(const StreamCase &streamCase, const Converter &converter)
{
    // With four zeros the loop below would never advance, so the whole input goes in as one block.
    // A single size other than zero is enough to make progress.
    const bool allEmpty = std::all_of(streamCase.blockSizes.begin(), streamCase.blockSizes.end(),
                                      [](qsizetype size) { return size == 0; });
    try {
        StreamConverter stream(converter, Encoding::fromName(streamCase.inputEncoding),
                               Encoding::fromName(streamCase.outputEncoding));
        QByteArray out;
        qsizetype at = 0;
        for (std::size_t turn = 0; at < streamCase.input.size(); ++turn) {
            const qsizetype wanted =
                allEmpty ? streamCase.input.size() : streamCase.blockSizes[turn % 4];
            const qsizetype size = std::min(wanted, streamCase.input.size() - at);
            stream.convert(streamCase.input.sliced(at, size), out);
            at += size;
        }
        // Input that stops inside a character can be known to be invalid only here, so finish()
        // belongs inside the try.
        stream.finish(out);
        return out;
    } catch (const StreamError &error) {
        return error;
    }
}

// Qt's decoder and encoder over the whole input, with the conversion in between: what a
// successful conversion must equal. Empty when Qt finds the input invalid or unencodable.
std::optional<QByteArray> convertWithQt(const StreamCase &streamCase, const Converter &converter)
{
    // A leading byte order mark stays in the text as a character, and a character cut off at the
    // end counts as an error, since no more input follows.
    QStringDecoder decoder(streamCase.inputEncoding.toLatin1().constData(),
                           QStringConverter::Flag::ConvertInitialBom |
                               QStringConverter::Flag::Stateless);
    QString text = decoder.decode(streamCase.input);
    if (decoder.hasError())
        return std::nullopt;
    text = convertText(*converter, text);
    QStringEncoder encoder(streamCase.outputEncoding.toLatin1().constData());
    // Encoding the mark alone shows whether the output encoding has it; an error or an empty
    // result means that it does not.
    QByteArray bom = encoder.encode(QStringView(u"\uFEFF"));
    if (text.startsWith(QChar(kByteOrderMark)) && (encoder.hasError() || bom.isEmpty()))
        text.remove(0, 1); // an output encoding without a byte order mark drops it
    // A fresh encoder, because the trial above may have left its error set in the other one.
    QStringEncoder textEncoder(streamCase.outputEncoding.toLatin1().constData());
    QByteArray bytes = textEncoder.encode(text);
    if (textEncoder.hasError())
        return std::nullopt;
    return bytes;
}

bool isLegacy(const QString &encoding)
{
    return encoding == QLatin1String("GBK") || encoding == QLatin1String("GB18030") ||
           encoding == QLatin1String("Big5");
}

// The same with input and output in one legacy encoding, where a character the conversion leaves
// as it was keeps its bytes, even those Qt's decoder and encoder would not give back: Qt's decoder,
// fed byte by byte, says where each character starts and ends.
std::optional<QByteArray> convertWithQtKeepingBytes(const StreamCase &streamCase,
                                                    const Converter &converter)
{
    const QByteArray encoding = streamCase.inputEncoding.toLatin1();
    // The decoder must remember the bytes of an unfinished character from one call to the next;
    // the encoder gets whole characters and needs no memory.
    QStringDecoder decoder(encoding.constData(), QStringConverter::Flag::ConvertInitialBom);
    QStringEncoder encoder(encoding.constData(), QStringConverter::Flag::Stateless);
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype at = 0; at < streamCase.input.size(); ++at) {
        const QString units = decoder.decode(streamCase.input.sliced(at, 1));
        if (decoder.hasError())
            return std::nullopt;
        // No text yet means that the character goes on. For "a" and a two-byte character, byte 0
        // gives "a" and moves start to 1, byte 1 gives nothing, and byte 2 completes the
        // character, whose original bytes are the two from start.
        if (units.isEmpty())
            continue;
        // Converting one character at a time equals converting the whole only while a conversion
        // does not look at neighbouring characters.
        const QString converted = convertText(*converter, units);
        if (converted == units) {
            bytes += streamCase.input.sliced(start, at + 1 - start);
        } else {
            bytes += encoder.encode(converted);
            if (encoder.hasError())
                return std::nullopt;
        }
        start = at + 1;
    }
    if (start != streamCase.input.size())
        return std::nullopt; // cut off by the end
    return bytes;
}

// Where a conversion calls the input invalid, Qt's decoder must agree: the input as a whole is
// invalid, and everything before the offset named is not.
QString checkInvalidInput(const StreamCase &streamCase, const StreamError &error)
{
    const QByteArray encoding = streamCase.inputEncoding.toLatin1();
    // Stateless: a character cut off by the end of the input counts as invalid.
    QStringDecoder whole(encoding.constData(), QStringConverter::Flag::ConvertInitialBom |
                                                   QStringConverter::Flag::Stateless);
    // Qt decodes when the result is turned into a QString, so this variable is needed though its
    // text is not used: without it hasError() would have nothing to report.
    const QString wholeText = whole.decode(streamCase.input);
    // Qt's UTF-16 decoder drops a lone last byte without a word; the converter rightly does not.
    const bool cutUtf16 = streamCase.inputEncoding.startsWith(QStringLiteral("UTF-16")) &&
                          streamCase.input.size() % 2 != 0;
    if (!whole.hasError() && !cutUtf16)
        return QStringLiteral("Qt finds no invalid byte");
    // Stateful: a character the offset cuts in two is not judged.
    QStringDecoder before(encoding.constData(), QStringConverter::Flag::ConvertInitialBom);
    // Only the bytes before the offset go in, so an offset past the first invalid byte is caught
    // here. The QString again makes the decoding happen.
    const QString beforeText = before.decode(streamCase.input.first(error.byteOffset()));
    if (before.hasError())
        return QStringLiteral("Qt finds an invalid byte before that offset");
    return {};
}

// Where a conversion calls a character unencodable, Qt's encoder must agree, and the input before
// it must be valid.
QString checkUnencodable(const StreamCase &streamCase, const StreamError &error)
{
    QStringEncoder encoder(streamCase.outputEncoding.toLatin1().constData(),
                           QStringConverter::Flag::Stateless);
    const auto units = QChar::fromUcs4(error.codePoint());
    const QByteArray bytes = encoder.encode(QStringView(units));
    if (!encoder.hasError() && !bytes.isEmpty())
        return QStringLiteral("Qt encodes that character as %1")
            .arg(QString::fromLatin1(bytes.toHex()));
    QStringDecoder before(streamCase.inputEncoding.toLatin1().constData(),
                          QStringConverter::Flag::ConvertInitialBom);
    const QString beforeText = before.decode(streamCase.input.first(error.byteOffset()));
    if (before.hasError())
        return QStringLiteral("Qt finds an invalid byte before that offset");
    return {};
}

QString caseName(const StreamCase &streamCase)
{
    // The four strings are filled in by one call and the sizes one by one, each taking the lowest
    // marker left.
    return QStringLiteral("%1 to %2, %3%4, blocks %5 %6 %7 %8: ")
        .arg(streamCase.inputEncoding, streamCase.outputEncoding, streamCase.conversionId,
             streamCase.holding ? QStringLiteral(" held") : QString())
        .arg(streamCase.blockSizes[0])
        .arg(streamCase.blockSizes[1])
        .arg(streamCase.blockSizes[2])
        .arg(streamCase.blockSizes[3]);
}

} // namespace

QString checkStreamCase(QByteArrayView fuzzInput)
{
    const std::optional<StreamCase> streamCase = readCase(fuzzInput);
    if (!streamCase)
        return {};
    Converter converter = sharedConverter(streamCase->conversionId);
    if (streamCase->holding)
        converter = std::make_shared<HoldingConverter>(converter);
    const Outcome oneShot = convertOneShot(*streamCase, converter);
    const Outcome streamed = convertStreamed(*streamCase, converter);
    if (!sameOutcome(oneShot, streamed))
        return caseName(*streamCase) + QStringLiteral("one-shot gave %1, streamed gave %2")
                                           .arg(describe(oneShot), describe(streamed));
    // Converts anew on each call, so that the kernel in use does the work itself; the two outcomes
    // above cannot be reused for this.
    const auto bothWays = [&] {
        return std::make_pair(convertOneShot(*streamCase, converter),
                              convertStreamed(*streamCase, converter));
    };
    const auto same = [](const auto &a, const auto &b) {
        return sameOutcome(a.first, b.first) && sameOutcome(a.second, b.second);
    };
    if (const QString kernels = kernelDifferingFromScalar(bothWays, same); !kernels.isEmpty())
        return caseName(*streamCase) +
               QStringLiteral("the %1 kernel differs from the scalar one").arg(kernels);

    // Within one legacy encoding, unconverted characters keep their bytes, which decoding and
    // encoding the whole text may not give back. GBK to GB18030 does not count as the same
    // encoding and goes through convertWithQt().
    const bool sameLegacy = streamCase->inputEncoding == streamCase->outputEncoding &&
                            isLegacy(streamCase->inputEncoding);
    const std::optional<QByteArray> reference =
        sameLegacy ? convertWithQtKeepingBytes(*streamCase, converter)
                   : convertWithQt(*streamCase, converter);
    // An empty reference is unequal to any bytes, so a success where Qt finds an error is a fault
    // too. A conversion that failed passes by here and is looked at below.
    if (const auto *bytes = std::get_if<QByteArray>(&oneShot); bytes && reference != *bytes)
        return caseName(*streamCase) +
               QStringLiteral("one-shot gave %1, Qt gave %2")
                   .arg(describe(oneShot),
                        reference ? describe(*reference) : QStringLiteral("an error"));
    // The streamed outcome needs no check of its own, having matched this one above.
    if (const auto *error = std::get_if<StreamError>(&oneShot);
        error && error->kind() == StreamError::Kind::InvalidInput) {
        if (const QString fault = checkInvalidInput(*streamCase, *error); !fault.isEmpty())
            return caseName(*streamCase) + describe(oneShot) + QStringLiteral(", but ") + fault;
    }
    if (const auto *error = std::get_if<StreamError>(&oneShot);
        error && error->kind() == StreamError::Kind::UnencodableCharacter) {
        if (const QString fault = checkUnencodable(*streamCase, *error); !fault.isEmpty())
            return caseName(*streamCase) + describe(oneShot) + QStringLiteral(", but ") + fault;
    }
    return {};
}

} // namespace morvelle

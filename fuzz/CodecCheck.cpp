/*
 * Turns fuzz bytes into one transcoding case and runs it under the scalar kernel and the others
 * the processor supports. The case goes either through a decoder or through the writer, and what
 * comes out of each piece is flattened into one byte string. Comparing kernels is then plain
 * equality of two strings, so a value left out of that string goes unchecked. Decoder and writer
 * are built afresh for each run, but live across the pieces of a run, so what they carry over a
 * cut is compared too.
 */
#include "CodecCheck.h"

#include "EachKernel.h"
#include "LegacyUtf8Decoder.h"
#include "UnitUtf8Decoder.h"
#include "Utf8OutputWriter.h"

#include <QString>
#include <array>
#include <optional>

namespace morvelle
{

namespace
{

const std::array<QString, 7> kEncodings = {
    QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE"), QStringLiteral("UTF-32LE"),
    QStringLiteral("UTF-32BE"), QStringLiteral("GBK"),      QStringLiteral("GB18030"),
    QStringLiteral("Big5"),
};
constexpr qsizetype kHeaderSize = 3;

struct CodecCase {
    Encoding encoding;
    bool decoding;
    bool markUnfaithful;
    qsizetype pieceSize; // 0: the whole input at once
    QByteArrayView input;
};

std::optional<CodecCase> readCase(QByteArrayView fuzzInput)
{
    if (fuzzInput.size() < kHeaderSize)
        return std::nullopt;
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(fuzzInput[at]); };
    const std::size_t encodings = kEncodings.size();
    // One byte holds three choices, by remainder and quotients of the seven encodings. For 18, 18
    // % 7 = 4 picks GBK, 18 / 7 = 2 is even and so decodes, and 18 / 14 = 1 is odd and so looks
    // out for unfaithful characters. The piece size is little-endian, 0 to 65535.
    return CodecCase{
        Encoding::fromName(kEncodings[byte(0) % encodings]),
        byte(0) / encodings % 2 == 0,
        byte(0) / (encodings * 2) % 2 == 1,
        byte(1) | (byte(2) << 8),
        fuzzInput.sliced(kHeaderSize),
    };
}

// What a decoder gives for a piece, as bytes to compare.
QByteArray described(QByteArrayView utf8, std::initializer_list<qsizetype> numbers)
{
    QByteArray text = utf8.toByteArray();
    for (const qsizetype number : numbers)
        text += '|' + QByteArray::number(number);
    return text;
}

template <typename Decoder, typename Describe>
QByteArray decodedInPieces(const CodecCase &codecCase, Decoder decoder, Describe describe)
{
    const QByteArrayView input = codecCase.input;
    // One more than the size still takes the input in one piece, and keeps the step above zero
    // when the input is empty.
    const qsizetype pieceSize = codecCase.pieceSize > 0 ? codecCase.pieceSize : input.size() + 1;
    QByteArray all;
    // Empty input gets one round as well, so that decoding nothing at the end is compared; the
    // break below ends it.
    for (qsizetype at = 0; at < input.size() || at == 0; at += pieceSize) {
        const qsizetype size = std::min(pieceSize, input.size() - at);
        const auto decoded = decoder.decode(input.sliced(at, size), at + size == input.size());
        const qsizetype length = decoded.utf8.size();
        // The offsets are asked for right after the piece they belong to, at its start, middle and
        // end. The middle may fall inside a character.
        all += describe(decoded) + '|' +
               described({}, {decoder.inputOffsetOf(0), decoder.inputOffsetOf(length / 2),
                              decoder.inputOffsetOf(length)}) +
               '\n';
        if (size == 0)
            break;
    }
    return all;
}

QByteArray decoded(const CodecCase &codecCase)
{
    // Encodings of fixed-width units have a decoder of their own, which has no use for
    // markUnfaithful.
    if (codecCase.encoding.unitWidth() > 0)
        return decodedInPieces(codecCase, UnitUtf8Decoder(codecCase.encoding),
                               [](const UnitUtf8Decoder::Decoded &d) {
                                   return described(d.utf8, {d.errorAt, d.stoppedAt});
                               });
    return decodedInPieces(codecCase,
                           LegacyUtf8Decoder(codecCase.encoding, codecCase.markUnfaithful),
                           [](const LegacyUtf8Decoder::Decoded &d) {
                               return described(d.utf8, {d.errorAt, d.unfaithful});
                           });
}

// The input as valid UTF-8, cut into pieces of whole characters of about the piece size.
std::vector<QByteArray> utf8Pieces(const CodecCase &codecCase)
{
    // Two bytes make a unit, so an odd last byte is dropped. Lone surrogates are replaced by
    // toUtf8(), which keeps the pieces valid.
    const QString text(reinterpret_cast<const QChar *>(codecCase.input.data()),
                       codecCase.input.size() / 2);
    const QByteArray utf8 = text.toUtf8();
    const qsizetype pieceSize = codecCase.pieceSize > 0 ? codecCase.pieceSize : utf8.size() + 1;
    std::vector<QByteArray> pieces;
    for (qsizetype at = 0; at < utf8.size();) {
        qsizetype end = std::min(at + pieceSize, utf8.size());
        // Moves the cut past continuation bytes to the next character. With a piece size of 1, a
        // three-byte character at 0 first ends at 1, then at 3, and goes out whole.
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            ++end;
        pieces.push_back(utf8.sliced(at, end - at));
        at = end;
    }
    return pieces;
}

QByteArray written(const CodecCase &codecCase, const std::vector<QByteArray> &pieces)
{
    Utf8OutputWriter writer(codecCase.encoding);
    QByteArray all;
    for (const QByteArray &piece : pieces) {
        QByteArray out;
        // A failure is recorded and the next piece written all the same, so the writer's state
        // after a failure is compared too.
        const qsizetype failed = writer.write(piece, out);
        all += out + '|' + QByteArray::number(failed) + '\n';
    }
    return all;
}

} // namespace

QString checkCodecCase(QByteArrayView fuzzInput)
{
    const std::optional<CodecCase> codecCase = readCase(fuzzInput);
    if (!codecCase)
        return {};
    QString kernels;
    if (codecCase->decoding) {
        kernels = kernelDifferingFromScalar([&] { return decoded(*codecCase); }, std::equal_to<>());
    } else {
        // Cut once, outside the kernel runs, so that all of them write the same pieces.
        const std::vector<QByteArray> pieces = utf8Pieces(*codecCase);
        kernels = kernelDifferingFromScalar([&] { return written(*codecCase, pieces); },
                                            std::equal_to<>());
    }
    if (kernels.isEmpty())
        return {};
    return QStringLiteral("%1 %2, pieces of %3: the %4 kernel differs from the scalar one")
        .arg(codecCase->decoding ? QStringLiteral("decoding") : QStringLiteral("writing"),
             codecCase->encoding.name())
        .arg(codecCase->pieceSize)
        .arg(kernels);
}

} // namespace morvelle

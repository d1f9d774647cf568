/*
 * Gives the stream tests one form for success and failure: a conversion runs inside outcomeOf,
 * which turns a StreamError into an Outcome that can be compared with an expected one. The same
 * input can go through in one call or in blocks, and both ways should give equal outcomes.
 * PhraseConverter does its matching on UTF-16; its UTF-8 entry decodes first, converts, then
 * translates counts and offsets back to bytes.
 */
#include "StreamTestSupport.h"

#include "CharacterLexicon.h"
#include "CharacterTableConverter.h"
#include "ConversionRegistry.h"
#include "Utf8Transcoding.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

namespace morvelle::streamtest
{

namespace
{

// UTF-8 offsets of UTF-16 offsets into `units`, which must be ascending.
std::vector<qsizetype> utf8OffsetsOf(QStringView units, const std::vector<qsizetype> &offsets)
{
    std::vector<qsizetype> result;
    qsizetype unit = 0;
    qsizetype bytes = 0;
    // Only the piece since the previous offset is encoded, and the byte count runs on. For "a頭b"
    // the offsets 0, 1, 2 become 0, 1, 4.
    for (const qsizetype wanted : offsets) {
        bytes += QStringView(units).sliced(unit, wanted - unit).toUtf8().size();
        unit = wanted;
        result.push_back(bytes);
    }
    return result;
}

} // namespace

std::shared_ptr<const TextConverter> jf()
{
    return sharedConverter(QStringLiteral("jf"));
}

std::shared_ptr<const TextConverter> fj()
{
    return sharedConverter(QStringLiteral("fj"));
}

QByteArray encoded(const QString &text, const char *encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

QString decoded(const QByteArray &bytes, const char *encoding)
{
    // Without this flag the decoder would drop a leading byte order mark, and a test could not see
    // whether it was kept.
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// QCOMPARE finds this overload by its argument type and frees the returned string with delete[].
char *toString(const Outcome &outcome)
{
    if (!outcome.kind)
        return QTest::toString(outcome.bytes.left(256).toHex(' '));
    return QTest::toString(QStringLiteral("error %1 at %2 (U+%3)")
                               .arg(int(*outcome.kind))
                               .arg(outcome.offset)
                               .arg(uint(outcome.codePoint), 4, 16, QLatin1Char('0')));
}

Outcome invalidAt(qint64 offset)
{
    // The bytes stay empty, since a comparison ignores them once a kind is set.
    return {{}, StreamError::Kind::InvalidInput, offset, 0};
}

Outcome unencodableAt(qint64 offset, char32_t codePoint)
{
    return {{}, StreamError::Kind::UnencodableCharacter, offset, codePoint};
}

Outcome oneShot(const QByteArray &input, const QString &in, const QString &out,
                std::shared_ptr<const TextConverter> converter)
{
    return outcomeOf([&] {
        return convertBytes(input, converter, Encoding::fromName(in), Encoding::fromName(out));
    });
}

Outcome streamed(const QByteArray &input, const QList<qsizetype> &cuts, const QString &in,
                 const QString &out, std::shared_ptr<const TextConverter> converter)
{
    return outcomeOf([&] {
        StreamConverter stream(converter, Encoding::fromName(in), Encoding::fromName(out));
        QByteArray result;
        qsizetype from = 0;
        // Cuts must ascend and lie within the input; a repeated cut feeds an empty block. If any
        // call throws, the partial result is dropped and the outcome holds the error alone.
        for (const qsizetype cut : cuts) {
            stream.convert(QByteArrayView(input).sliced(from, cut - from), result);
            from = cut;
        }
        stream.convert(QByteArrayView(input).sliced(from), result);
        stream.finish(result);
        return result;
    });
}

Outcome inBlocks(const QByteArray &input, qsizetype blockSize, const QString &in,
                 const QString &out, std::shared_ptr<const TextConverter> converter)
{
    QList<qsizetype> cuts;
    // The last block is left to streamed(): 7 bytes in blocks of 3 are cut at 3 and 6, but 6 bytes
    // only at 3. The block size must be positive or the loop would not advance.
    for (qsizetype cut = blockSize; cut < input.size(); cut += blockSize)
        cuts.append(cut);
    return streamed(input, cuts, in, out, std::move(converter));
}

ConversionStep PhraseConverter::convertUtf8(QByteArrayView text, bool atEnd, QByteArray &out,
                                            ConversionDetails *details) const
{
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so this is room enough before
    // the resize.
    QString units(text.size(), Qt::Uninitialized);
    const Utf8Step decoded = decodeUtf8(text, reinterpret_cast<char16_t *>(units.data()), atEnd);
    units.resize(decoded.written);
    QString converted;
    // Nothing after an invalid byte can complete a key, so the text before it is converted as if
    // the input ended there.
    const bool ends = atEnd || decoded.errorAt >= 0;
    // Entries from earlier calls are already in bytes and must not be translated again.
    const size_t firstSource = details ? details->sources.size() : 0;
    const qsizetype used = convert(units, ends, converted, details);
    if (details && details->sources.size() > firstSource) {
        // Sources count the UTF-8 bytes of this call.
        std::vector<qsizetype> inputs;
        std::vector<qsizetype> outputs;
        for (size_t i = firstSource; i < details->sources.size(); ++i) {
            inputs.push_back(details->sources[i].inputOffset);
            outputs.push_back(details->sources[i].outputOffset);
        }
        inputs = utf8OffsetsOf(units, inputs);
        outputs = utf8OffsetsOf(converted, outputs);
        for (size_t i = firstSource; i < details->sources.size(); ++i)
            details->sources[i] = {inputs[i - firstSource], outputs[i - firstSource]};
    }
    out.append(converted.toUtf8());
    // The units used are encoded again to count them in bytes; characters held back are not
    // counted.
    return {QStringView(units).first(used).toUtf8().size(), decoded.errorAt};
}

ConversionStep PhraseConverter::convertUtf16(QStringView text, bool atEnd, QString &out,
                                             ConversionDetails *details) const
{
    return {convert(text, atEnd, out, details), -1};
}

qsizetype PhraseConverter::convert(QStringView text, bool atEnd, QString &out,
                                   ConversionDetails *details) const
{
    // Must match the longest key below, in UTF-16 units. Before the end, "头发展" converts 头发 and
    // stops at 2, because one remaining unit is too few to decide on.
    static constexpr qsizetype kLongestKey = 3;
    static const QList<QPair<QString, QString>> keys = {
        {"头发", "頭髮"}, {"发", "發"}, {"头", "頭"}, {"发展中", "發展中"}, {"们", "们"}};
    const qsizetype before = out.size();
    qsizetype at = 0;
    while (at < text.size()) {
        if (!atEnd && text.size() - at < kLongestKey)
            break; // a longer key could still start here
        // The output may already hold text, so offsets count from where this call began to append.
        if (details && details->wantSources)
            details->sources.push_back({at, out.size() - before});
        // A surrogate pair without a key is copied whole, so it is never split.
        qsizetype length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        QString replacement = text.sliced(at, length).toString();
        qsizetype longest = 0;
        for (const auto &[key, value] : keys) {
            // Comparing lengths makes the order of the list irrelevant: 头发 beats 头 wherever it
            // stands.
            if (key.size() > longest && text.sliced(at).startsWith(key)) {
                longest = length = key.size();
                replacement = value;
            }
        }
        out += replacement;
        at += length;
    }
    return at;
}

std::shared_ptr<const TextConverter> unchangingTable()
{
    // Built on the first call and shared by later ones.
    static const std::shared_ptr<const TextConverter> table =
        std::make_shared<CharacterTableConverter>(
            CharacterTable::fromLexicon(CharacterLexicon::parse(QStringLiteral("none"), u"一一,")));
    return table;
}

} // namespace morvelle::streamtest

// The transcoders a conversion through UTF-8 runs around the converter, under each kernel against
// the scalar one: UTF-16 and UTF-32 and the legacy encodings decoded to UTF-8, and UTF-8 written
// in each. A character their wide steps do not take (or an invalid one) is put at every place
// of the first chunks of a long text, and the text cut at every place near its end, so that the
// steps meet it at each offset of a chunk and of its batch: the same bytes, the same stops and
// errors at the same offsets.

#include "CharacterEncoder.h"
#include "KernelRows.h"
#include "LegacyUtf8Decoder.h"
#include "UnitBytes.h"
#include "UnitUtf8Decoder.h"
#include "Utf8OutputWriter.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <functional>

Q_DECLARE_METATYPE(std::vector<char32_t>)

using namespace morvelle;

namespace
{

// Chinese text with ASCII between, whose characters every encoding here holds, simplified and
// traditional text alike.
QString plainText(qsizetype length)
{
    const QString line = QStringLiteral("和在的信息很大，打印件存中文。Printer 上下人口山水!\n");
    QString text;
    while (text.size() < length)
        text += line;
    return text.first(length);
}

using unitbytes::unitsOf;

// A result as text to compare, with what the kernels of the row gave and what the scalar ones
// gave for the same call.
template <typename Call> void compareWithScalar(Call &&call, const QByteArray &where)
{
    const QByteArray wide = call();
    const QByteArray scalar = [&] {
        const KernelsForTesting forced(Kernels::Scalar);
        return call();
    }();
    if (wide != scalar)
        QFAIL(qPrintable(QStringLiteral("%1: %2, scalar %3")
                             .arg(QString::fromLatin1(where), QString::fromLatin1(wide.toHex(' ')),
                                  QString::fromLatin1(scalar.toHex(' ')))));
}

QByteArray described(QByteArrayView utf8, qsizetype first, qsizetype second, bool flag)
{
    return utf8.toByteArray() + '|' + QByteArray::number(first) + '|' + QByteArray::number(second) +
           '|' + QByteArray::number(flag);
}

// Offsets to put a character at: each of the first chunks (a chunk is 64 bytes, a batch up to
// 16 of them) and a stretch around a kilobyte.
std::vector<qsizetype> placesToTry(qsizetype unitsInChunk)
{
    std::vector<qsizetype> places;
    for (qsizetype at = 0; at < 3 * unitsInChunk; ++at)
        places.push_back(at);
    for (qsizetype at = 16 * unitsInChunk - 5; at < 16 * unitsInChunk + 5; ++at)
        places.push_back(at);
    return places;
}

// The first pair of the encoding that Qt decodes to a character it encodes as other bytes.
QByteArray pairWrittenBackOtherwise(const char *encoding)
{
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QByteArray pair = QByteArray(1, char(lead)) + char(trail);
            QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
            const QString character = decoder.decode(pair);
            if (decoder.hasError() || character.size() != 1)
                continue;
            QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
            const QByteArray back = encoder.encode(character);
            if (!encoder.hasError() && back != pair)
                return pair;
        }
    }
    qFatal("%s has no pair written back otherwise", encoding);
}

// A lead and an invalid trail below 40 whose key, were the trail taken as valid, would be that of
// a pair of the text (one lead on, a trail 191 lower).
QByteArray pairAliasing(const char *encoding)
{
    const QByteArray text = QStringEncoder(encoding).encode(plainText(64));
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        const auto lead = uchar(text[at]);
        const auto trail = uchar(text[at + 1]);
        if (lead < 0x81 || lead >= 0xFE)
            continue;
        const int low = trail - 191;
        if (low >= 0 && (low < 0x30 || low > 0x39))
            return QByteArray(1, char(lead + 1)) + char(low);
        ++at;
    }
    qFatal("no pair of %s to alias", encoding);
}

} // namespace

class CodecKernels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { kerneltesting::addKernelRows(); }
    void init() { m_kernels.use(); }
    void cleanup() { m_kernels.release(); }

    void unitsToUtf8_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<std::vector<char32_t>>("units");
        const struct {
            const char *name;
            std::vector<char32_t> units;
            bool utf32Only;
        } cases[] = {
            {"a pair", {0xD840, 0xDC00}, false},
            {"a high surrogate alone", {0xD83D}, false},
            {"a low surrogate alone", {0xDE00}, false},
            {"two high surrogates", {0xDBFF, 0xDBFF}, false},
            {"a byte order mark", {0xFEFF}, false},
            {"two-byte characters", {0x80, 0x7FF, 0x800}, false},
            {"the last units", {0xFFFF, 0xE000, 0xD7FF}, false},
            {"a character past U+FFFF", {0x10FFFF}, true},
            {"a value past U+10FFFF", {0x110000}, true},
            {"a surrogate's value", {0xDFFF}, true},
            {"no character at all", {0xFFFFFFFF}, true},
            {"a long run of ASCII", std::vector<char32_t>(100, U'a'), false},
            // Four bytes of UTF-8 each, more than the three of the usual characters.
            {"a long run past U+FFFF", std::vector<char32_t>(3000, 0x20000), true},
        };
        for (const char *encoding : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
            for (const auto &c : cases) {
                if (c.utf32Only &&
                    Encoding::fromName(QString::fromLatin1(encoding)).unitWidth() == 2)
                    continue;
                QTest::addRow("%s, %s", encoding, c.name)
                    << QString::fromLatin1(encoding) << c.units;
            }
        }
    }

    void unitsToUtf8()
    {
        QFETCH(QString, encoding);
        QFETCH(std::vector<char32_t>, units);
        const Encoding input = Encoding::fromName(encoding);
        const int width = input.unitWidth();
        const std::vector<char32_t> text = unitsOf(plainText(2200), width);
        for (const qsizetype place : placesToTry(64 / width)) {
            std::vector<char32_t> edited = text;
            edited.insert(edited.begin() + place, units.begin(), units.end());
            const QByteArray bytes = unitbytes::bytesOf(edited, input);
            // Whole, and cut off at each unit near the places tried.
            for (const qsizetype cut :
                 {bytes.size(), (place + 1) * width, (place + 2) * width + 1}) {
                for (const bool atEnd : {false, true}) {
                    compareWithScalar(
                        [&] {
                            UnitUtf8Decoder decoder(input);
                            const UnitUtf8Decoder::Decoded decoded =
                                decoder.decode(QByteArrayView(bytes).first(cut), atEnd);
                            return described(decoded.utf8, decoded.errorAt, decoded.stoppedAt,
                                             false);
                        },
                        QByteArray::number(place) + " cut " + QByteArray::number(cut));
                }
            }
        }
    }

    void utf8Written_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("characters");
        const struct {
            const char *name;
            const char16_t *characters;
        } cases[] = {
            {"a character past U+FFFF", u"𠀀"},
            {"two-byte characters", u"é×Ω"},
            {"a character GBK and Big5 write in one byte", u"€"},
            {"characters GB18030 writes in four bytes", u"•\u00A0"},
            {"a character no legacy encoding holds", u"ก"},
            {"ASCII", u"abc"},
            {"a long run of ASCII",
             u"The quick brown fox jumps over the lazy dog; the quick brown fox jumps over it."},
        };
        for (const char *encoding :
             {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "GBK", "GB18030", "Big5"}) {
            for (const auto &c : cases)
                QTest::addRow("%s, %s", encoding, c.name)
                    << QString::fromLatin1(encoding) << QString::fromUtf16(c.characters);
        }
    }

    void utf8Written()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, characters);
        const Encoding output = Encoding::fromName(encoding);
        const QString text = plainText(2200);
        for (const qsizetype place : placesToTry(22)) {
            const QByteArray utf8 = (text.first(place) + characters + text.sliced(place)).toUtf8();
            // Whole, and cut after the characters.
            const qsizetype cut = (text.first(place) + characters).toUtf8().size();
            for (const qsizetype size : {utf8.size(), cut}) {
                compareWithScalar(
                    [&] {
                        Utf8OutputWriter writer(output);
                        QByteArray out("before");
                        const qsizetype failed =
                            writer.write(QByteArrayView(utf8).first(size), out);
                        return described(out, failed, 0, false);
                    },
                    QByteArray::number(place) + " size " + QByteArray::number(size));
            }
        }
    }

    void legacyToUtf8_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        const struct {
            const char *name;
            const char *bytes;
            const char *encodings;
        } cases[] = {
            {"an invalid trail", "\x81\x20", "GBK GB18030 Big5"},
            {"a trail of FF", "\xB0\xFF", "GBK GB18030 Big5"},
            {"a pair Qt rejects", "\xA1\x7F", "GBK GB18030 Big5"},
            {"a lead alone at the end", "\xB0", "GBK GB18030 Big5"},
            {"byte 80", "\x80", "GBK GB18030 Big5"},
            {"byte FF", "\xFF", "GBK GB18030 Big5"},
            {"a four-byte form", "\x81\x30\x81\x30", "GB18030"},
            {"a supplementary four-byte form", "\x95\x32\x82\x36", "GB18030"},
            {"a pair of two-byte UTF-8", "\xA6\xA1", "GBK GB18030"},
            {"a Greek pair", "\xA3\x44", "Big5"},
            {"pairs with low trails", "\xB0\x40\xB0\x7E\xB0\x80", "GBK GB18030 Big5"},
            {"a run of leads", "\xB0\xB0\xB0\xB0\xB0", "GBK GB18030 Big5"},
        };
        for (const char *encoding : {"GBK", "GB18030", "Big5"}) {
            for (const auto &c : cases) {
                if (!QByteArray(c.encodings).split(' ').contains(encoding))
                    continue;
                QTest::addRow("%s, %s", encoding, c.name)
                    << QString::fromLatin1(encoding) << QByteArray(c.bytes);
            }
        }
        QTest::newRow("Big5, a pair Qt writes back otherwise")
            << QStringLiteral("Big5") << pairWrittenBackOtherwise("Big5");
        for (const char *encoding : {"GBK", "GB18030", "Big5"})
            QTest::addRow("%s, an invalid trail whose key is another pair's", encoding)
                << QString::fromLatin1(encoding) << pairAliasing(encoding);
        QTest::newRow("GBK, a long run of ASCII") << QStringLiteral("GBK") << QByteArray(100, 'a');
    }

    void legacyToUtf8()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, bytes);
        const Encoding input = Encoding::fromName(encoding);
        const QByteArray text = QStringEncoder(input.qtName().constData()).encode(plainText(2200));
        for (const qsizetype place : placesToTry(64)) {
            const QByteArray edited = text.first(place) + bytes + text.sliced(place);
            for (const qsizetype cut : {edited.size(), place + 1, place + bytes.size()}) {
                for (const bool markUnfaithful : {false, true}) {
                    compareWithScalar(
                        [&] {
                            // Its table filled as a long stream's is, and then the piece.
                            LegacyUtf8Decoder decoder(input, markUnfaithful);
                            decoder.decode(text, false);
                            const LegacyUtf8Decoder::Decoded decoded = decoder.decode(
                                QByteArrayView(edited).first(cut), cut == edited.size());
                            return described(decoded.utf8, decoded.errorAt, 0, decoded.unfaithful);
                        },
                        QByteArray::number(place) + " cut " + QByteArray::number(cut));
                }
            }
        }
    }

private:
    kerneltesting::KernelRows m_kernels;
};

QTEST_GUILESS_MAIN(CodecKernels)
#include "tst_codec_kernels.moc"

// Phrase conversions of GBK, GB18030 and Big5 streams, decoded to UTF-8 in pieces, converted by
// the configuration's lanes and written back: the same bytes, the same error at the same offset,
// as the general walk gives, in one go and in blocks of every size.

#include "CharacterEncoder.h"
#include "ConfigurationLoader.h"
#include "EmbeddedConfigurations.h"
#include "KernelRows.h"
#include "LegacyDecodeTable.h"
#include "PhraseTesting.h"
#include "StreamTestSupport.h"

#include <QStringEncoder>
#include <QTest>

using namespace morvelle;
using namespace morvelle::streamtest;

Q_DECLARE_METATYPE(std::shared_ptr<const TextConverter>)

namespace
{

using Converter = std::shared_ptr<const TextConverter>;

std::shared_ptr<const phrase::PhraseConverter> embedded(const char *name)
{
    return phrase::embeddedConverter(QString::fromLatin1(name), {});
}

// The same configuration through the general walk alone.
Converter walkOf(const std::shared_ptr<const phrase::PhraseConverter> &converter)
{
    return converter->withLane(phrase::PhraseLane::Walk);
}

// The text in the encoding, with what it cannot hold left out.
QByteArray encodableIn(const QString &text, const QString &encoding)
{
    QByteArray bytes;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        QStringEncoder encoder(qPrintable(encoding), QStringConverter::Flag::Stateless);
        const QByteArray character = encoder.encode(QStringView(text).sliced(at, length));
        if (!encoder.hasError())
            bytes += character;
        at += length;
    }
    return bytes;
}

// The characters the encoding would write back as other bytes, as they are read.
QList<QByteArray> unfaithfulCharacters(const QString &encoding)
{
    const LegacyDecodeTable &table = LegacyDecodeTable::of(Encoding::fromName(encoding).family());
    const CharacterEncoder encoder(Encoding::fromName(encoding));
    QList<QByteArray> found;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = LegacyDecodeTable::kFirstTrail; trail <= 0xFE; ++trail) {
            const std::optional<char16_t> unit =
                table.unitOf(LegacyDecodeTable::pairKey(uchar(lead), uchar(trail)));
            const EncodedCharacter bytes = unit ? encoder.encode(*unit) : EncodedCharacter();
            if (unit && (bytes.length() != 2 || bytes.byte(0) != lead || bytes.byte(1) != trail))
                found.append(QByteArray(1, char(lead)) + char(trail));
        }
    }
    return found;
}

// The text with those characters after its line breaks, in turn.
QByteArray withUnfaithful(QByteArray text, const QString &encoding)
{
    const QList<QByteArray> unfaithful = unfaithfulCharacters(encoding);
    qsizetype next = 0;
    for (qsizetype at = text.indexOf('\n'); at >= 0 && !unfaithful.isEmpty();
         at = text.indexOf('\n', at + 1)) {
        const QByteArray &character = unfaithful[next++ % unfaithful.size()];
        text.insert(at + 1, character);
        at += character.size();
    }
    return text;
}

// Prose with phrases, the longest keys (twelve characters), ASCII that begins keys (SQL注入,
// PN结), full-width punctuation, line breaks, a euro sign (GBK's single byte 80), GB18030's
// four-byte forms (é, 𠀀), a byte order mark, long runs with nothing to cut at; many times, so
// that the lane has room to run and blocks cut everything somewhere.
QString mixedText()
{
    const QString paragraph = QStringLiteral(
        "我的头发很长。苏维埃社会主义共和国联盟，虚心使人进步骄傲使人落后。大目乾連冥間救母變文\n"
        "鼠标和软件在里面，干了干燥的衣服。SQL注入攻击和PN结\r\n"
        "香港的士，宇宙飞船€ café 𠀀\uFEFF头发头发发展发干了干了头发发发\n"
        "後來，電腦軟體與網路；臺灣的計程車、資訊科技。   \t乾燥\n");
    QString text;
    for (int i = 0; text.size() < 30000; ++i)
        text += paragraph.left(paragraph.size() - i % 23) + QString(i % 7, u' ');
    return text;
}

} // namespace

class TestPhraseLegacyStreams : public QObject
{
    Q_OBJECT

private slots:
    // Every test once for each kernel.
    void initTestCase_data() { kerneltesting::addKernelRows(); }
    void init() { m_kernels.use(); }
    void cleanup() { m_kernels.release(); }

    void sameAsTheWalk_data()
    {
        QTest::addColumn<Converter>("converter");
        QTest::addColumn<Converter>("walk");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QByteArray>("input");
        const QList<QPair<QString, QString>> encodings = {
            {"GBK", "GBK"},  {"GB18030", "GB18030"}, {"Big5", "Big5"},
            {"GBK", "Big5"}, {"Big5", "GB18030"},    {"GB18030", "GBK"},
        };
        for (const char *name : {"s2t", "t2s", "t2tw", "t2jp"}) {
            for (const auto &[in, out] : encodings) {
                const QByteArray text = withUnfaithful(encodableIn(mixedText(), in), in);
                QByteArray invalid = text;
                invalid.insert(invalid.size() / 2 + 1, "\xFF");
                const QByteArray cutOff = text + "\x81";
                const QString row = QStringLiteral("%1 %2 to %3").arg(name, in, out);
                const auto converter = embedded(name);
                QTest::addRow("%s", qPrintable(row))
                    << Converter(converter) << walkOf(converter) << in << out << text;
                QTest::addRow("%s, an invalid byte", qPrintable(row))
                    << Converter(converter) << walkOf(converter) << in << out << invalid;
                QTest::addRow("%s, a lead byte at the end", qPrintable(row))
                    << Converter(converter) << walkOf(converter) << in << out << cutOff;
            }
        }
        // Keys that hold ASCII after a character, pairs that begin only longer keys, pairs
        // that are keys and begin longer ones; long enough for the lane.
        const auto pairs =
            phrase::loadConfigurationFile(phrase_testing::fixture("lane-pairs.json"), {});
        const QString pairText =
            QStringLiteral("号A 号 A 卡拉OK 卡拉 OK\n天下人 天下事 头发短 头发长 ").repeated(40);
        for (const char *encoding : {"GBK", "GB18030"})
            QTest::addRow("pairs of a fixture, %s", encoding)
                << Converter(pairs) << walkOf(pairs) << QString(encoding) << QString(encoding)
                << encodableIn(pairText, encoding);
    }

    // Blocks of every size, and with characters the output cannot hold (Big5 has no
    // simplified-only characters, GBK none of the Taiwan forms): the same error at the same
    // offset.
    void sameAsTheWalk()
    {
        QFETCH(Converter, converter);
        QFETCH(Converter, walk);
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(QByteArray, input);
        const Outcome expected = oneShot(input, in, out, walk);
        QCOMPARE(oneShot(input, in, out, converter), expected);
        for (const qsizetype blockSize : {1, 2, 3, 7, 64, 1000, 4096, 5000})
            QCOMPARE(inBlocks(input, blockSize, in, out, converter), expected);
    }

private:
    kerneltesting::KernelRows m_kernels;
};

QTEST_GUILESS_MAIN(TestPhraseLegacyStreams)
#include "tst_phrase_legacy_streams.moc"

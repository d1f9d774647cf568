// GBK, GB18030 and Big5 through the stream converter, with a character table and with a
// converter that is not one: every character of each encoding, every invalid form with the
// offset of its first byte, blocks cut inside every form, and long text through every pair of
// encodings, always judged against Qt's own codecs.

#include "Gb18030FourByte.h"
#include "KernelRows.h"
#include "LegacyDecodeTable.h"
#include "StreamTestSupport.h"
#include "TextConversion.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace morvelle;
using namespace morvelle::streamtest;

namespace
{

using Converter = std::shared_ptr<const TextConverter>;

const QStringList kEncodings = {"UTF-8", "UTF-16LE", "UTF-16BE", "GBK", "GB18030", "Big5"};

// Every character the encoding has, once each (GB18030's supplementary planes sampled), in
// lines of 64.
QByteArray everyCharacter(const QString &encoding)
{
    const LegacyDecodeTable &table = LegacyDecodeTable::of(Encoding::fromName(encoding).family());
    QByteArray bytes;
    qsizetype count = 0;
    const auto add = [&](QByteArrayView character) {
        bytes += character;
        if (++count % 64 == 0)
            bytes += '\n';
    };
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\n' && table.kindOf(uchar(byte)) == LegacyDecodeTable::ByteKind::Single)
            add(QByteArray(1, char(byte)));
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = LegacyDecodeTable::kFirstTrail; trail <= 0xFE; ++trail) {
            if (table.unitOf(LegacyDecodeTable::pairKey(uchar(lead), uchar(trail))))
                add(QByteArray(1, char(lead)) + char(trail));
        }
    }
    if (table.hasFourByteForm()) {
        for (qint32 index = 0; index < gb18030::kBmpCount; ++index) {
            const std::array<uchar, 4> four = gb18030::bytesOfIndex(index);
            add(QByteArrayView(reinterpret_cast<const char *>(four.data()), 4));
        }
        for (char32_t codePoint = 0x10000; codePoint <= 0x10FFFF; codePoint += 97) {
            const std::array<uchar, 4> four = gb18030::bytesOfSupplementary(codePoint);
            add(QByteArrayView(reinterpret_cast<const char *>(four.data()), 4));
        }
    }
    return bytes;
}

Converter holding(Converter inner)
{
    return std::make_shared<HoldingConverter>(std::move(inner));
}

// The converters every case is tried with: the character table itself, the same conversion
// through a converter that is not a table, and one whose phrases span characters.
QList<QPair<QString, Converter>> convertersLike(const Converter &table)
{
    return {{"table", table},
            {"holding", holding(table)},
            {"phrases", std::make_shared<PhraseConverter>()}};
}

// What Qt's decoder, the conversion and Qt's encoder make of the input; empty where Qt finds
// the input invalid or a character unencodable.
std::optional<QByteArray> throughQt(const QByteArray &input, const QString &in, const QString &out,
                                    const TextConverter &converter)
{
    QStringDecoder decoder(qPrintable(in), QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(input);
    if (decoder.hasError())
        return std::nullopt;
    QStringEncoder encoder(qPrintable(out), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(convertText(converter, text));
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

// A paragraph of simplified text with all that Chinese text holds: long and short runs of
// characters, full-width punctuation, ASCII words and line breaks, a few two-byte UTF-8
// characters, and characters that the tables convert.
QString simplifiedText()
{
    const QString paragraph = QStringLiteral(
        "汉字简体，中文书写。Morvelle 1.0 转换繁简之间的文字：头发发展中的国家！\r\n"
        "“干净”的词语——这里、那里；为什么？因为·所以 (é) 汉语\t书\n"
        "他们说：“我们的学习和工作都很好，没有什么问题。”一二三四五六七八九十百千万亿\n");
    QString text;
    for (int i = 0; text.size() < 12000; ++i)
        text += paragraph.left(paragraph.size() - i % 17) + QString(i % 5, u'a');
    return text;
}

// The same, converted to traditional characters, keeping only what Big5 holds.
QString traditionalText()
{
    const QString converted = convertText(*jf(), simplifiedText());
    QString kept;
    for (const QChar character : converted) {
        QStringEncoder big5("Big5", QStringConverter::Flag::Stateless);
        const QByteArray bytes = big5.encode(QStringView(&character, 1));
        if (!big5.hasError() && !bytes.isEmpty())
            kept += character;
    }
    return kept;
}

} // namespace

class TestLegacyStreams : public QObject
{
    Q_OBJECT

private slots:
    // Every test once for each kernel.
    void initTestCase_data() { kerneltesting::addKernelRows(); }
    void init() { m_kernels.use(); }
    void cleanup() { m_kernels.release(); }

    // Through a conversion that changes nothing, every character comes out as its own bytes,
    // in one go and in blocks that cut characters in two.
    void everyCharacterRoundTrips_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<Converter>("converter");
        for (const char *encoding : {"GBK", "GB18030", "Big5"}) {
            QTest::addRow("%s, table", encoding) << encoding << unchangingTable();
            QTest::addRow("%s, holding", encoding) << encoding << holding(unchangingTable());
        }
    }

    void everyCharacterRoundTrips()
    {
        QFETCH(QString, encoding);
        QFETCH(Converter, converter);
        const QByteArray input = everyCharacter(encoding);
        const Outcome same{input, std::nullopt, -1, 0};
        QCOMPARE(oneShot(input, encoding, encoding, converter), same);
        QCOMPARE(inBlocks(input, 1001, encoding, encoding, converter), same);
    }

    // Input and output in one encoding: a character that is not converted keeps its bytes, even
    // where Qt's decoder and encoder would not give them back (ten Big5 codes); a converted one
    // gets the encoder's bytes.
    void unconvertedCharactersKeepTheirBytes_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<Converter>("converter");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray unfaithful("\xA2\xCC\xA2\xCE\xA2\xA4\xA2\xA5\xA2\xA6\xA2\xA7"
                                    "\xF9\xFA\xF9\xFB\xF9\xFC\xF9\xFD\n");
        const QByteArray gan = encoded(QStringLiteral("干"), "Big5");
        const QByteArray gan1 = encoded(QStringLiteral("幹"), "Big5");
        for (const auto &[name, converter] : convertersLike(jf())) {
            QTest::addRow("Big5 codes Qt changes, %s", qPrintable(name))
                << "Big5" << converter << unfaithful << unfaithful;
            QTest::addRow("Big5 codes Qt changes beside a converted one, %s", qPrintable(name))
                << "Big5" << converter << QByteArray("\xA2\xCC" + gan + "\xF9\xFA")
                << QByteArray("\xA2\xCC" + (name == "phrases" ? gan : gan1) + "\xF9\xFA");
        }
        for (const auto &[name, converter] : convertersLike(fj())) {
            QTest::addRow("Big5 codes Qt changes, t2s %s", qPrintable(name))
                << "Big5" << converter << unfaithful << unfaithful;
        }
        QTest::newRow("GBK, a converted character")
            << "GBK" << jf() << encoded(QStringLiteral("汉字€\uF8F5"), "GBK")
            << encoded(QStringLiteral("漢字€\uF8F5"), "GBK");
        QTest::newRow("GB18030, a converted character")
            << "GB18030" << holding(jf()) << encoded(QStringLiteral("汉\u0080𠀀"), "GB18030")
            << encoded(QStringLiteral("漢\u0080𠀀"), "GB18030");
    }

    void unconvertedCharactersKeepTheirBytes()
    {
        QFETCH(QString, encoding);
        QFETCH(Converter, converter);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const Outcome wanted{expected, std::nullopt, -1, 0};
        QCOMPARE(oneShot(input, encoding, encoding, converter), wanted);
        QCOMPARE(inBlocks(input, 1, encoding, encoding, converter), wanted);
    }

    void invalidSequencesNameTheirFirstByte_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("offset");

        const auto row = [](const char *name, const char *encoding, const QByteArray &input,
                            qint64 offset) { QTest::newRow(name) << encoding << input << offset; };
        row("GBK lead cut off by the end", "GBK", "ab\x81", 2);
        row("GBK trail below 40", "GBK", "\xC4\xE3\x81\x20", 2);
        row("GBK trail 7F", "GBK", "\xC4\xE3\x81\x7F", 2);
        row("GBK trail FF", "GBK", "\x81\xFF", 0);
        row("GBK has no four-byte form", "GBK", "a\x81\x30\x81\x30", 1);
        row("GBK after the bytes 80 and FF it maps alone", "GBK", "\x80\xFF\x81", 2);
        row("GB18030 80 alone", "GB18030", "a\x80", 1);
        row("GB18030 FF alone", "GB18030", "ab\xFF", 2);
        row("GB18030 lead cut off by the end", "GB18030", "\xB0\xA1\xB0", 2);
        row("GB18030 trail 7F", "GB18030", "\x81\x7F", 0);
        row("GB18030 four bytes cut after two", "GB18030", "\xB0\xA1\x81\x30", 2);
        row("GB18030 four bytes cut after three", "GB18030", "\x81\x30\x81", 0);
        row("GB18030 four bytes, bad third", "GB18030", "a\x81\x30\x20\x30", 1);
        row("GB18030 four bytes, bad fourth", "GB18030", "\x81\x30\x81\x20", 0);
        row("GB18030 four bytes past the plane's table", "GB18030", "\x84\x31\xA5\x30", 0);
        row("GB18030 four bytes of no plane", "GB18030", "\x85\x30\x81\x30", 0);
        row("GB18030 four bytes past U+10FFFF", "GB18030", "\x90\x30\x81\x30\xE3\x32\x9A\x36", 4);
        row("Big5 lead cut off by the end", "Big5", "\xA4\x40\xA4", 2);
        row("Big5 trail 80", "Big5", "\xA4\x80", 0);
        row("Big5 trail below 40", "Big5", "\x80\xFF\xA4\x20", 2);
        // The first pair in Big5's ranges of trails that Qt rejects.
        const LegacyDecodeTable &big5 = LegacyDecodeTable::of(Encoding::Family::Big5);
        for (int key = 0; key < 126 * 191; ++key) {
            const uchar lead = uchar(0x81 + key / 191);
            const uchar trail = uchar(0x40 + key % 191);
            const bool inRange = trail <= 0x7E || trail >= 0xA1;
            if (inRange && !big5.unitOf(LegacyDecodeTable::pairKey(lead, trail))) {
                row("Big5 pair with no character", "Big5",
                    QByteArray("\xA4\x40") + char(lead) + char(trail), 2);
                break;
            }
        }
    }

    void invalidSequencesNameTheirFirstByte()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, input);
        QFETCH(qint64, offset);
        // Qt agrees: the input is invalid, and what comes before the offset is not.
        QStringDecoder whole(qPrintable(encoding), QStringConverter::Flag::Stateless);
        const QString wholeText = whole.decode(input);
        QVERIFY(whole.hasError());
        QStringDecoder before(qPrintable(encoding), QStringConverter::Flag::Stateless);
        const QString textBefore = before.decode(input.first(offset));
        QVERIFY(!before.hasError());
        for (const auto &[name, converter] : convertersLike(jf())) {
            for (const QString &output : {encoding, QStringLiteral("UTF-8")}) {
                QCOMPARE(oneShot(input, encoding, output, converter), invalidAt(offset));
                QCOMPARE(inBlocks(input, 1, encoding, output, converter), invalidAt(offset));
            }
        }
    }

    // An invalid sequence inside text of ASCII and Chinese mixed, at every place a block of 16
    // bytes can have it: named at its first byte, and nothing before it doubted.
    void invalidSequencesInsideMixedText_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("bad");

        // Where a pair's number is taken as lead * 191 + trail, these are the numbers of 中 and 文.
        QTest::newRow("GBK trail below 40") << "GBK" << QByteArray("\xD7\x11");
        QTest::newRow("GBK trail 7F") << "GBK" << QByteArray("\x81\x7F");
        QTest::newRow("GBK trail FF") << "GBK" << QByteArray("\xC4\xFF");
        QTest::newRow("GBK four-byte form") << "GBK" << QByteArray("\x81\x30\x81\x30");
        QTest::newRow("GB18030 80 alone") << "GB18030" << QByteArray("\x80");
        QTest::newRow("GB18030 lead before a line break") << "GB18030" << QByteArray("\xB0\n");
        QTest::newRow("GB18030 four bytes, bad fourth")
            << "GB18030" << QByteArray("\x81\x30\x81\x20");
        QTest::newRow("Big5 trail 80") << "Big5" << QByteArray("\xA4\x80");
        QTest::newRow("Big5 trail below 40") << "Big5" << QByteArray("\xA5\x26");
    }

    void invalidSequencesInsideMixedText()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, bad);
        const QByteArray text =
            encoded(QStringLiteral("汉字 Morvelle，中文书写。\n头发a发展"),
                    qPrintable(encoding == QLatin1String("Big5") ? "GBK" : encoding));
        const QByteArray mixed =
            encoding == QLatin1String("Big5")
                ? encoded(QStringLiteral("漢字 Morvelle，中文書寫。\n頭髮a發展"), "Big5")
                : text;
        for (int shift = 0; shift <= 17; ++shift) {
            const QByteArray before = QByteArray(shift, 'a') + mixed + mixed;
            const QByteArray input = before + bad + mixed + mixed;
            QStringDecoder decoder(qPrintable(encoding), QStringConverter::Flag::Stateless);
            decoder.decode(before);
            QVERIFY(!decoder.hasError());
            for (const QString &output :
                 {encoding, QStringLiteral("UTF-8"), QStringLiteral("UTF-16BE")}) {
                const Outcome wanted = invalidAt(before.size());
                QCOMPARE(oneShot(input, encoding, output), wanted);
                QCOMPARE(inBlocks(input, 7, encoding, output), wanted);
            }
        }
    }

    // Long text (pairs with trails below 80 among the rest) with one other sequence in it, at
    // each place that matters to the wide steps to UTF-16 (64 bytes at a time, 1024 as a block):
    // converted as Qt's codecs read it, or found bad where it starts, whole and in blocks.
    void oneOtherSequenceInLongText_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("sequence");
        QTest::addColumn<bool>("valid");
        QTest::newRow("GBK euro sign alone") << "GBK" << QByteArray("\x80") << true;
        QTest::newRow("GBK trail 7F") << "GBK" << QByteArray("\x81\x7F") << false;
        QTest::newRow("GBK trail below 40") << "GBK" << QByteArray("\xD6\x20") << false;
        QTest::newRow("GBK lead before FF") << "GBK" << QByteArray("\xC4\xFF") << false;
        QTest::newRow("GBK lead before a line break") << "GBK" << QByteArray("\xC4\n") << false;
        QTest::newRow("GB18030 four bytes") << "GB18030" << QByteArray("\x81\x30\x81\x30") << true;
        QTest::newRow("GB18030 four bytes cut short")
            << "GB18030" << QByteArray("\x81\x30\x81") << false;
        QTest::newRow("Big5 trail 80") << "Big5" << QByteArray("\xA4\x80") << false;
    }

    void oneOtherSequenceInLongText()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, sequence);
        QFETCH(bool, valid);
        const bool big5 = encoding == QLatin1String("Big5");
        // Runs of every length, and characters whose trails are ASCII bytes (丂 is 81 40 in GBK,
        // 一 A4 40 in Big5).
        const QString pieces[] = {big5 ? QStringLiteral("漢字") : QStringLiteral("汉字"),
                                  big5 ? QStringLiteral("一書") : QStringLiteral("丂书发展"),
                                  QStringLiteral("。"),
                                  QStringLiteral("a"),
                                  QStringLiteral("Morvelle"),
                                  QStringLiteral(" "),
                                  QStringLiteral("\n")};
        QRandomGenerator random(20261221);
        QString text;
        while (text.size() < 3200)
            text += pieces[random.bounded(int(std::size(pieces)))];
        const QByteArray base = encoded(text, qPrintable(encoding));
        const Converter converter = big5 ? fj() : jf();
        // Every character first, so that the output table knows them all and no key is refused
        // for being new: a pair misread would show.
        const QByteArray known = everyCharacter(encoding) + '\n';

        QList<qsizetype> places;
        for (const qsizetype edge : {0, 64, 1024, 2048, 4096})
            for (qsizetype near = edge - 3; near <= edge + 2; ++near)
                places.append(std::max<qsizetype>(near, 0));
        places.append(base.size());
        for (const qsizetype wanted : places) {
            // The first place from there where a character starts.
            qsizetype at = 0;
            while (at < std::min(wanted, base.size()))
                at += uchar(base[at]) < 0x80 ? 1 : 2;
            const QByteArray input = known + base.first(at) + sequence + base.sliced(at);
            for (const QString &output : {QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE")}) {
                Outcome expected = invalidAt(known.size() + at);
                if (valid)
                    expected = {*throughQt(input, encoding, output, *converter), {}, -1, 0};
                const QByteArray where = output.toLatin1() + " at " + QByteArray::number(at);
                QVERIFY2(oneShot(input, encoding, output, converter) == expected, where);
                QVERIFY2(inBlocks(input, 1000, encoding, output, converter) == expected, where);
            }
        }
    }

    // Characters the wide steps leave to the single ones (lengths of their own in the output,
    // GB18030's four-byte forms, GBK's byte 80, UTF-16's surrogates) inside mixed text at every
    // place of a block: what Qt's codecs give, in one go and in blocks.
    void unusualCharactersInsideMixedText_data()
    {
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<QString>("unusual");

        QTest::newRow("GBK middle dot to UTF-8") << "GBK"
                                                 << "UTF-8" << QStringLiteral("·");
        QTest::newRow("GBK euro sign to UTF-16BE") << "GBK"
                                                   << "UTF-16BE" << QStringLiteral("€");
        QTest::newRow("GBK euro sign to GB18030") << "GBK"
                                                  << "GB18030" << QStringLiteral("€");
        QTest::newRow("GB18030 four-byte forms to UTF-8")
            << "GB18030"
            << "UTF-8" << QStringLiteral("\u0080𠀀\uFFFD");
        QTest::newRow("GB18030 four-byte forms to GB18030")
            << "GB18030"
            << "GB18030" << QStringLiteral("\u00E9𠀀");
        QTest::newRow("Big5 middle dot to UTF-8") << "Big5"
                                                  << "UTF-8" << QStringLiteral("·");
        QTest::newRow("UTF-16LE pairs of surrogates and two-byte UTF-8 to UTF-8")
            << "UTF-16LE"
            << "UTF-8" << QStringLiteral("·𠀀é");
        QTest::newRow("UTF-16BE pairs of surrogates to GB18030")
            << "UTF-16BE"
            << "GB18030" << QStringLiteral("𠀀\u00E9");
    }

    void unusualCharactersInsideMixedText()
    {
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);
        QFETCH(QString, unusual);
        const bool big5 = inputEncoding == QLatin1String("Big5");
        const QString mixed = big5 ? QStringLiteral("漢字 Morvelle，中文書寫。\n頭髮a發展")
                                   : QStringLiteral("汉字 Morvelle，中文书写。\n头发a发展");
        const Converter converter = big5 ? fj() : jf();
        for (int shift = 0; shift <= 17; ++shift) {
            const QString text = QString(shift, u'a') + mixed + unusual + mixed + unusual + mixed;
            const QByteArray input = encoded(text, qPrintable(inputEncoding));
            const std::optional<QByteArray> expected =
                throughQt(input, inputEncoding, outputEncoding, *converter);
            QVERIFY(expected);
            const Outcome wanted{*expected, std::nullopt, -1, 0};
            QCOMPARE(oneShot(input, inputEncoding, outputEncoding, converter), wanted);
            QCOMPARE(inBlocks(input, 5, inputEncoding, outputEncoding, converter), wanted);
        }
    }

    // Every form of character of an encoding, cut anywhere, once or into single bytes.
    void blockCutsInsideEveryForm_data()
    {
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<QByteArray>("input");

        const QString forms = QStringLiteral("a汉€\uF8F5書\r\n头发");
        QTest::newRow("GBK") << "GBK"
                             << "GBK" << encoded(forms, "GBK");
        QTest::newRow("GBK to UTF-16BE") << "GBK"
                                         << "UTF-16BE" << encoded(forms, "GBK");
        const QString fourByte = QStringLiteral("a汉\u0080𠀀書\uFEFF\uFFFD头发");
        QTest::newRow("GB18030") << "GB18030"
                                 << "GB18030" << encoded(fourByte, "GB18030");
        QTest::newRow("GB18030 to UTF-8") << "GB18030"
                                          << "UTF-8" << encoded(fourByte, "GB18030");
        QTest::newRow("GB18030 to GBK, which cannot hold all")
            << "GB18030"
            << "GBK" << encoded(fourByte, "GB18030");
        QTest::newRow("GB18030 cut off by the end")
            << "GB18030"
            << "UTF-8" << QByteArray("\xB0\xA1\x90\x30\x81\x30\x81\x30\x81");
        QTest::newRow("Big5") << "Big5"
                              << "Big5"
                              << QByteArray("a\xA2\xCC\x80\xFF" +
                                            encoded(QStringLiteral("書漢"), "Big5") +
                                            "\xF9\xFA\r\n");
        QTest::newRow("Big5 to GB18030")
            << "Big5"
            << "GB18030" << encoded(QStringLiteral("a書\u0080漢"), "Big5");
        QTest::newRow("UTF-8 to Big5, which cannot hold all")
            << "UTF-8"
            << "Big5" << encoded(QStringLiteral("書漢\u00E9"), "UTF-8");
        QTest::newRow("UTF-16LE to GBK") << "UTF-16LE"
                                         << "GBK" << encoded(QStringLiteral("a汉𠀀"), "UTF-16LE");
        // Lone surrogates go through as Qt writes them: as they are in UTF-16, as U+FFFD in
        // UTF-32; a byte order mark goes where the output has none.
        const QByteArray lone("\x41\x00\x00\xD8\x49\x6C\x00\xDC\x40\xD8\x00\xDC\x00\xD8", 14);
        QTest::newRow("UTF-16LE lone surrogates to UTF-16BE") << "UTF-16LE"
                                                              << "UTF-16BE" << lone;
        QTest::newRow("UTF-16LE lone surrogates to UTF-32LE") << "UTF-16LE"
                                                              << "UTF-32LE" << lone;
        QTest::newRow("UTF-16LE lone surrogates to UTF-8") << "UTF-16LE"
                                                           << "UTF-8" << lone;
        QTest::newRow("UTF-16BE mark and odd length to GBK")
            << "UTF-16BE"
            << "GBK" << QByteArray("\xFE\xFF\x6C\x49\x00\x41\x6C", 7);
    }

    void blockCutsInsideEveryForm()
    {
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);
        QFETCH(QByteArray, input);
        std::optional<Outcome> tableWhole;
        for (const auto &[name, converter] : convertersLike(jf())) {
            const Outcome whole = oneShot(input, inputEncoding, outputEncoding, converter);
            for (qsizetype cut = 0; cut <= input.size(); ++cut)
                QCOMPARE(streamed(input, {cut}, inputEncoding, outputEncoding, converter), whole);
            QCOMPARE(inBlocks(input, 1, inputEncoding, outputEncoding, converter), whole);
            // The table's own way and the way any converter takes agree.
            if (name == QLatin1String("table"))
                tableWhole = whole;
            else if (name == QLatin1String("holding"))
                QCOMPARE(whole, *tableWhole);
        }
    }

    // Long text through every pair of encodings, in one go and in blocks: what Qt's codecs
    // and the conversion give. Pairs with Big5 take traditional text (and convert it to
    // simplified, unless Big5 is the output too).
    void longTextThroughEveryPair_data()
    {
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<Converter>("converter");
        QTest::addColumn<QString>("text");

        const QString simplified = simplifiedText();
        const QString traditional = traditionalText();
        for (const QString &in : kEncodings) {
            for (const QString &out : kEncodings) {
                const bool big5 = in == QLatin1String("Big5") || out == QLatin1String("Big5");
                const bool toSimplified = in == QLatin1String("Big5") && out != in;
                const Converter table = toSimplified ? fj() : jf();
                const QString &text = big5 ? traditional : simplified;
                QTest::addRow("%s to %s, table", qPrintable(in), qPrintable(out))
                    << in << out << table << text;
                QTest::addRow("%s to %s, holding", qPrintable(in), qPrintable(out))
                    << in << out << holding(table) << text;
            }
        }
    }

    void longTextThroughEveryPair()
    {
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);
        QFETCH(Converter, converter);
        QFETCH(QString, text);
        const QByteArray input = encoded(text, qPrintable(inputEncoding));
        const std::optional<QByteArray> expected =
            throughQt(input, inputEncoding, outputEncoding, *converter);
        QVERIFY(expected);
        const Outcome wanted{*expected, std::nullopt, -1, 0};
        QCOMPARE(oneShot(input, inputEncoding, outputEncoding, converter), wanted);
        QCOMPARE(inBlocks(input, 4093, inputEncoding, outputEncoding, converter), wanted);
        QCOMPARE(inBlocks(input, 17, inputEncoding, outputEncoding, converter), wanted);
    }

private:
    kerneltesting::KernelRows m_kernels;
};

QTEST_APPLESS_MAIN(TestLegacyStreams)
#include "tst_legacy_streams.moc"

/*
 * Checks that bytes read in one encoding come out as converted text in another, and that the
 * result does not depend on how the input is cut into blocks. Most tests first get a whole-input
 * Outcome, either converted bytes or an error with its kind and offset, and then compare
 * block-by-block runs with it. Expected text comes from literals, from convertText, or from Qt's
 * own codecs as an independent reading. The kernel chosen before a test function stays in force
 * until its cleanup, and the whole suite repeats for each kernel row. Offsets in errors count
 * input bytes, with a byte order mark included.
 */
#include "CharacterLexicon.h"
#include "CharacterTableConverter.h"
#include "ConversionRegistry.h"
#include "KernelRows.h"
#include "StreamConverter.h"
#include "StreamTestSupport.h"
#include "TextConversion.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <optional>

using namespace morvelle;
using namespace morvelle::streamtest;

namespace
{

// Conversions are named by their registry ids.
using Direction = QString;
// The rows of everyEncodingConverts pass this id with simplified input and expect traditional
// output; t2sId is used the other way round.
const Direction s2tId = QStringLiteral("jf");
const Direction t2sId = QStringLiteral("fj");

// Also the canonical spelling that unknownEncodingIsRefused expects when it asks for "utf8".
const QString kUtf8 = QStringLiteral("UTF-8");

// Runs of ASCII and of Chinese of every length, so that characters start at every place of a
// chunk: at least `utf8Bytes` bytes of UTF-8, the same text every time.
QString mixedChinese(qsizetype utf8Bytes)
{
    // The fixed seed gives the same pieces on each run, so a failing offset can be reproduced.
    // Another seed, or another order of the calls to random, moves the characters against the
    // chunk edges that the callers aim at.
    QRandomGenerator random(20261221);
    // The pieces take 3, 9, 6 and 1 bytes in UTF-8. Only the one-byte pieces shift later
    // characters by something other than a multiple of three, which is what brings character
    // starts to different places of a chunk.
    const QString pieces[] = {QStringLiteral("汉"),   QStringLiteral("书发展"),
                              QStringLiteral("字。"), QStringLiteral("a"),
                              QStringLiteral(" "),    QStringLiteral("\n")};
    QString text;
    qsizetype bytes = 0;
    // The loop stops after the piece that reaches the limit, so the text can run over by up to
    // eight bytes: at 8399 of 8400 a nine-byte piece ends at 8408.
    while (bytes < utf8Bytes) {
        const QString &piece = pieces[random.bounded(int(std::size(pieces)))];
        text += piece;
        // Counted in UTF-8 bytes although the text is UTF-16. A unit here takes at most three
        // bytes, so 7000 bytes are at least 2334 units, enough for callers that index the text by
        // unit up to 1025.
        bytes += piece.toUtf8().size();
    }
    return text;
}

} // namespace

// QTest calls initTestCase_data once and then runs each test function for each of its global rows,
// combined with that function's own data rows. init() and cleanup() surround each of these runs,
// so a test can rely on its kernel being set and must not leave another one behind.
class TestStreamConverter : public QObject
{
    Q_OBJECT

private slots:
    // Every test once for each kernel.
    void initTestCase_data() { kerneltesting::addKernelRows(); }
    // Has to come before the test body, since choosesOnePath compares a stream's kernels with the
    // active ones.
    void init() { m_kernels.use(); }
    // QTest calls this after a failed test too, so a failure under one kernel does not carry that
    // kernel into the next run.
    void cleanup() { m_kernels.release(); }

    // Text through an encoding and back: converted characters change, nothing else does.
    void everyEncodingConverts_data()
    {
        // Encodings travel as names and become Encoding objects only in the test body, so a row
        // stays readable in the output.
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        // 汉, 简, 体 and 书 have other traditional forms, while 字 and 中文 do not. The CRLF, the tab,
        // the spaces and the ASCII letters check that nothing is normalized on the way.
        const QString simplified = QStringLiteral("汉字 简体\r\n中文\t书 abc\n");
        const QString traditional = QStringLiteral("漢字 簡體\r\n中文\t書 abc\n");
        const auto s2t = s2tId;
        const auto t2s = t2sId;
        // These five can write both the simplified and the traditional sample, so input and output
        // may share an encoding in both directions, which gives ten rows.
        for (const char *encoding : {"UTF-8", "UTF-16LE", "UTF-16BE", "GBK", "GB18030"}) {
            QTest::addRow("%s s2t", encoding)
                << encoding << encoding << s2t << simplified << traditional;
            QTest::addRow("%s t2s", encoding)
                << encoding << encoding << t2s << traditional << simplified;
        }
        // Big5 holds traditional characters only.
        QTest::newRow("Big5 t2s to UTF-8") << "Big5"
                                           << "UTF-8" << t2s << traditional << simplified;
        // Works only because the conversion comes before the writing: 汉 itself has no place in
        // Big5, but 漢 has.
        QTest::newRow("UTF-8 s2t to Big5") << "UTF-8"
                                           << "Big5" << s2t << simplified << traditional;
        QTest::newRow("UTF-8 to UTF-16LE") << "UTF-8"
                                           << "UTF-16LE" << s2t << simplified << traditional;
        // 𠀀 and 😀 lie above U+FFFF, so they are four bytes in UTF-8 and a pair of surrogates in
        // UTF-16. With 汉 between them, only the middle character may change and both pairs must
        // stay whole.
        QTest::newRow("supplementary characters pass")
            << "UTF-8"
            << "UTF-16BE" << s2t << QStringLiteral("𠀀汉😀") << QStringLiteral("𠀀漢😀");
    }

    void everyEncodingConverts()
    {
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);
        QFETCH(Direction, direction);
        QFETCH(QString, input);
        QFETCH(QString, expected);

        const QByteArray bytes = encoded(input, qPrintable(inputEncoding));
        const QByteArray result =
            convertBytes(bytes, sharedConverter(direction), Encoding::fromName(inputEncoding),
                         Encoding::fromName(outputEncoding));
        // Compared as text, so that a failure shows characters instead of bytes. The byte-exact
        // checks, marks included, are in byteOrderMarkIsKept.
        QCOMPARE(decoded(result, qPrintable(outputEncoding)), expected);
    }

    void byteOrderMarkIsKept_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<QByteArray>("expected");

        // EF BB BF is U+FEFF, E6 B1 89 is 汉 (U+6C49) and E6 BC A2 is 漢 (U+6F22). The other rows
        // hold the same mark and characters in their own encodings.
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF\xE6\xB1\x89") << "UTF-8"
                               << "UTF-8" << QByteArray("\xEF\xBB\xBF\xE6\xBC\xA2");
        QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE\x49\x6C", 4) << "UTF-16LE"
                                  << "UTF-16LE" << QByteArray("\xFF\xFE\x22\x6F", 4);
        QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF\x6C\x49", 4) << "UTF-16BE"
                                  << "UTF-16BE" << QByteArray("\xFE\xFF\x6F\x22", 4);
        QTest::newRow("UTF-8 to UTF-16LE") << QByteArray("\xEF\xBB\xBF\xE6\xB1\x89") << "UTF-8"
                                           << "UTF-16LE" << QByteArray("\xFF\xFE\x22\x6F", 4);
        // "UTF-16" and "UTF-32" read their byte order from the mark, and keep it.
        QTest::newRow("UTF-16, big-endian mark") << QByteArray("\xFE\xFF\x6C\x49", 4) << "UTF-16"
                                                 << "UTF-16BE" << QByteArray("\xFE\xFF\x6F\x22", 4);
        QTest::newRow("UTF-16, little-endian mark")
            << QByteArray("\xFF\xFE\x49\x6C", 4) << "UTF-16"
            << "UTF-8" << QByteArray("\xEF\xBB\xBF\xE6\xBC\xA2");
        // The explicit length is needed here: the array starts with NUL bytes, and QByteArray
        // would otherwise end at the first of them and be empty.
        QTest::newRow("UTF-32, big-endian mark")
            << QByteArray("\x00\x00\xFE\xFF\x00\x00\x6C\x49", 8) << "UTF-32"
            << "UTF-8" << QByteArray("\xEF\xBB\xBF\xE6\xBC\xA2");
        // GBK has no byte order mark: the signature goes, the text stays.
        QTest::newRow("UTF-8 to GBK") << QByteArray("\xEF\xBB\xBF\xE6\xB1\x89") << "UTF-8"
                                      << "GBK" << QByteArray("\x9D\x68");
    }

    void byteOrderMarkIsKept()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);
        QFETCH(QByteArray, expected);
        // The raw bytes are compared, because a decoder may swallow the mark and would then hide
        // whether it had been written.
        QCOMPARE(convertBytes(input, jf(), Encoding::fromName(inputEncoding),
                              Encoding::fromName(outputEncoding)),
                 expected);
    }

    // U+FEFF inside the text is a character, wherever a converter that is not a table cuts what
    // it writes.
    void byteOrderMarkInsideTextIsKept_data()
    {
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<QString>("text");
        // QStringLiteral takes its length from the literal itself, so the leading NUL stays in the
        // string. The U+FEFF is the second character here and must not be taken for a signature at
        // the start of a stretch of output.
        QTest::newRow("after NUL, to UTF-16BE") << "UTF-16BE" << QStringLiteral("\0\uFEFF\r");
        QTest::newRow("after a phrase, to UTF-16LE")
            << "UTF-16LE" << QStringLiteral("头发\uFEFF汉");
        // Two in a row, so that dropping just one of them would show as well.
        QTest::newRow("after ASCII, to UTF-32BE") << "UTF-32BE" << QStringLiteral("a\uFEFF\uFEFFb");
    }

    void byteOrderMarkInsideTextIsKept()
    {
        QFETCH(QString, outputEncoding);
        QFETCH(QString, text);
        const QByteArray input = text.toUtf8();
        // Neither converter is a plain character table, so output can be written in several
        // pieces, and the start of a later piece may fall just before the U+FEFF.
        const std::shared_ptr<const TextConverter> converters[] = {
            std::make_shared<HoldingConverter>(jf()), std::make_shared<PhraseConverter>()};
        for (const auto &converter : converters) {
            // The whole-input result is first checked against convertText, independently of
            // blocks. Only then does it serve as the reference for the run with blocks of one
            // byte, where a three-byte character such as U+FEFF arrives in three calls.
            const Outcome whole = oneShot(input, kUtf8, outputEncoding, converter);
            QCOMPARE(decoded(whole.bytes, qPrintable(outputEncoding)),
                     convertText(*converter, text));
            QCOMPARE(inBlocks(input, 1, kUtf8, outputEncoding, converter), whole);
        }
    }

    void errorsNameTheFirstBadPlace_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<Outcome>("expected");

        const auto s2t = s2tId;
        const auto t2s = t2sId;
        // The offset names the first byte of the bad sequence, not the byte at which the fault
        // becomes known.
        const auto utf8 = [&](const char *name, const QByteArray &input, qint64 offset) {
            QTest::newRow(name) << input << "UTF-8"
                                << "UTF-8" << s2t << invalidAt(offset);
        };
        utf8("stray continuation byte", "ab\x80", 2);
        // C0 80 would spell U+0000 in two bytes where one is enough; UTF-8 allows only the
        // shortest form.
        utf8("overlong two bytes", "a\xC0\x80", 1);
        utf8("overlong three bytes", "\xE6\xB1\x89\xE0\x80\x80", 3);
        // ED A0 80 would decode to U+D800, which is half of a surrogate pair and no character.
        utf8("encoded surrogate", "a\xED\xA0\x80", 1);
        // F4 90 80 80 works out as 0x100000 + 0x10000 = 0x110000, the first value past the end of
        // Unicode.
        utf8("above U+10FFFF", "\xF4\x90\x80\x80", 0);
        utf8("byte F5", "abc\xF5\x80\x80\x80", 3);
        // E6 announces three bytes, but 0x41 is no continuation byte. The error is at 0, where the
        // character starts, not at 2, where the wrong byte stands.
        utf8("cut short by ASCII", "\xE6\xB1\x41", 0);
        // Only the end of the input makes this an error; with more blocks to come, E6 B1 could
        // still be completed. The offset goes back to the E6 at 3.
        utf8("cut short by the end", "\xE6\xB1\x89\xE6\xB1", 3);
        // C4 E3 is a complete character, and 0x81 opens another at offset 2. 0x20 lies below the
        // trail bytes, which start at 0x40.
        QTest::newRow("GBK lead byte without trail") << QByteArray("\xC4\xE3\x81\x20") << "GBK"
                                                     << "UTF-8" << s2t << invalidAt(2);
        QTest::newRow("GBK cut short by the end") << QByteArray("\xC4\xE3\xC4") << "GBK"
                                                  << "UTF-8" << s2t << invalidAt(2);
        // The third byte is half of a UTF-16 unit and has no partner at the end of the input.
        QTest::newRow("UTF-16LE odd length") << QByteArray("\x41\x00\x42", 3) << "UTF-16LE"
                                             << "UTF-8" << s2t << invalidAt(2);
        // 書 becomes 书, which Big5 cannot hold.
        QTest::newRow("simplified character as Big5") << QByteArray("ab\xE6\x9B\xB8") << "UTF-8"
                                                      << "Big5" << t2s << unencodableAt(2, U'书');
        // In UTF-16 input a lone surrogate is not invalid by itself, since UTF-16 output keeps it.
        // It becomes an error only when the output has no form for it, hence unencodable rather
        // than invalid.
        QTest::newRow("lone surrogate as UTF-8")
            << QByteArray("\x41\x00\x00\xD8\x42\x00", 6) << "UTF-16LE"
            << "UTF-8" << s2t << unencodableAt(2, 0xD800);
        // Both errors are in the input: 書 at 0 cannot be written after conversion, and the 0x80 at
        // 3 is no UTF-8. The earlier one must win even if the decoder has already seen the later
        // one; the next row has them the other way round.
        QTest::newRow("unencodable before invalid") << QByteArray("\xE6\x9B\xB8\x80") << "UTF-8"
                                                    << "Big5" << t2s << unencodableAt(0, U'书');
        QTest::newRow("invalid before unencodable") << QByteArray("\x80\xE6\x9B\xB8") << "UTF-8"
                                                    << "Big5" << t2s << invalidAt(0);
    }

    void errorsNameTheFirstBadPlace()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);
        QFETCH(Direction, direction);
        QFETCH(Outcome, expected);
        QCOMPARE(oneShot(input, inputEncoding, outputEncoding, sharedConverter(direction)),
                 expected);
    }

    // What UTF-32 cannot hold is an error, never U+FFFD: a UTF-32 unit that is no character
    // (a surrogate half, a value past U+10FFFF) is invalid input, and a lone UTF-16 surrogate
    // cannot be written as UTF-32. At the start, inside runs long enough for the chunk steps and
    // at the end; through a character table and a phrase converter, in one go and cut into
    // blocks at every byte around the bad unit.
    void whatUtf32CannotHoldIsAnError_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<Outcome>("expected");

        // Each character is a single UTF-16 unit, so the 120 units are 240 bytes in UTF-16 and 480
        // in UTF-32, and offsets follow from before.size() alone. A character outside the basic
        // plane in here would break that arithmetic.
        const QString run = QStringLiteral("汉字书 ab发展。\n").repeated(12); // 120 units
        // Adds the bad unit after the encoded text by hand, because an encoder would refuse or
        // replace such a value.
        const auto units = [](const QString &text, const char *encoding, char32_t bad, int width,
                              bool little) {
            QByteArray bytes = encoded(text, encoding);
            // In little-endian order the byte for k = 0 is the lowest one: 0x110000 becomes 00 00
            // 11 00. In big-endian order it is the highest one, giving 00 11 00 00.
            for (int k = 0; k < width; ++k)
                bytes.append(char(bad >> (8 * (little ? k : width - 1 - k))));
            return bytes;
        };
        // The text on either side of the bad unit. The size of before fixes the expected offset;
        // after only gives the converter something to run on into.
        struct Place {
            const char *name;
            QString before;
            QString after;
        };
        // An empty before puts the bad unit at offset 0, and an empty after makes it the last
        // thing in the input.
        const Place places[] = {
            {"at the start", {}, run}, {"in the middle", run, run}, {"at the end", run, {}}};
        // In the middle the bad UTF-32 unit is at 120 * 4 = 480. The row with a mark counts its
        // four bytes as well and expects 484.
        for (const Place &place : places) {
            for (const char *input : {"UTF-32LE", "UTF-32BE"}) {
                const bool little = QByteArrayView(input).endsWith("LE");
                // The first value past U+10FFFF, both ends of the surrogate range, and the largest
                // 32-bit value, which would pass an upper limit check if it were taken as a signed
                // -1.
                for (const char32_t bad : {char32_t(0x110000), char32_t(0xD800), char32_t(0xDFFF),
                                           char32_t(0xFFFFFFFF)}) {
                    const QByteArray bytes =
                        units(place.before, input, bad, 4, little) + encoded(place.after, input);
                    for (const char *output : {"UTF-8", "UTF-16LE", "UTF-32BE", "GB18030"})
                        QTest::addRow("%s %X %s to %s", input, uint(bad), place.name, output)
                            << bytes << input << output << invalidAt(place.before.size() * 4);
                }
            }
            // "UTF-32" by its mark, through Qt's decoder.
            QTest::addRow("UTF-32 with a mark, 110000 %s", place.name)
                << QByteArray("\xFF\xFE\0\0", 4) +
                       units(place.before, "UTF-32LE", 0x110000, 4, true) +
                       encoded(place.after, "UTF-32LE")
                << "UTF-32"
                << "UTF-8" << invalidAt(4 + place.before.size() * 4);
            for (const char *input : {"UTF-16LE", "UTF-16BE"}) {
                const bool little = QByteArrayView(input).endsWith("LE");
                // A high and a low half. The run starts with 汉 and ends with a line feed, so
                // neither half finds a partner in the text around it and both stay alone.
                for (const char32_t lone : {char32_t(0xD800), char32_t(0xDC00)}) {
                    const QByteArray bytes =
                        units(place.before, input, lone, 2, little) + encoded(place.after, input);
                    for (const char *output : {"UTF-32LE", "UTF-32BE", "UTF-32"})
                        QTest::addRow("%s lone %X %s to %s", input, uint(lone), place.name, output)
                            << bytes << input << output
                            << unencodableAt(place.before.size() * 2, lone);
                }
            }
        }
        // Valid text keeps its bytes: a lone surrogate stays in UTF-16, the last character in
        // UTF-32 is kept.
        Outcome kept;
        // The units are 0041, D800 and 0042. The literal is split before the B, which would
        // otherwise be read as another hex digit of \xD8. The kind is left empty, which stands for
        // success.
        kept.bytes = QByteArray("A\0\0\xD8"
                                "B\0",
                                6);
        QTest::newRow("UTF-16 lone surrogate to UTF-16 is kept") << kept.bytes << "UTF-16LE"
                                                                 << "UTF-16LE" << kept;
        Outcome last;
        // FF FF 10 00 is 0x10FFFF in little-endian order, one below the first refused value.
        last.bytes = QByteArray("\xFF\xFF\x10\0", 4);
        QTest::newRow("U+10FFFF is a character") << last.bytes << "UTF-32LE"
                                                 << "UTF-32LE" << last;
    }

    void whatUtf32CannotHoldIsAnError()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);
        QFETCH(Outcome, expected);

        // One expected outcome serves three converters, so a row that succeeds must hold only
        // characters that none of them changes, as the two rows with valid text do.
        const std::shared_ptr<const TextConverter> converters[] = {
            jf(), fj(), std::make_shared<PhraseConverter>()};
        for (const auto &converter : converters) {
            QCOMPARE(oneShot(input, inputEncoding, outputEncoding, converter), expected);
            // A row that succeeds has no offset, so its cuts are tried from the start of the
            // input.
            const qint64 near = expected.kind ? expected.offset : 0;
            // Five bytes to either side reach past both edges of a four-byte unit: for an error at
            // 480 the cuts run from 475 to 485. The limits are clamped, so an error at 0 gets cuts
            // 0 to 5.
            for (qint64 cut = std::max<qint64>(0, near - 5);
                 cut <= std::min<qint64>(input.size(), near + 5); ++cut)
                QCOMPARE(streamed(input, {cut}, inputEncoding, outputEncoding, converter),
                         expected);
            // Three divides neither two nor four, so the block edges fall in turn on each position
            // within a UTF-16 or UTF-32 unit.
            QCOMPARE(inBlocks(input, 3, inputEncoding, outputEncoding, converter), expected);
        }
    }

    // Cutting the input anywhere, once or into single bytes, changes nothing: not the result,
    // not the error, not its offset.
    void blocksCutAnywhereGiveTheOneShotResult_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");

        // Begins with the mark and holds characters of one, three and four bytes in UTF-8, so that
        // cuts fall inside the mark, inside 𠀀 and between the CR and the LF.
        const QString text = QStringLiteral("\uFEFF汉字 a𠀀书\r\n简");
        QTest::newRow("UTF-8") << encoded(text, "UTF-8") << "UTF-8"
                               << "UTF-8";
        QTest::newRow("UTF-8 to GB18030") << encoded(text, "UTF-8") << "UTF-8"
                                          << "GB18030";
        QTest::newRow("UTF-16LE") << encoded(text, "UTF-16LE") << "UTF-16LE"
                                  << "UTF-16LE";
        QTest::newRow("UTF-16BE to UTF-8") << encoded(text, "UTF-16BE") << "UTF-16BE"
                                           << "UTF-8";
        QTest::newRow("GB18030") << encoded(text, "GB18030") << "GB18030"
                                 << "GB18030";
        // Has its own text because GBK can hold neither the mark nor 𠀀.
        QTest::newRow("GBK") << encoded(QStringLiteral("汉字 a书\r\n"), "GBK") << "GBK"
                             << "GBK";
        // Two good characters come first, so the error is at 6, and output from earlier blocks
        // already exists when it is found.
        QTest::newRow("UTF-8 invalid late")
            << QByteArray("\xE6\xB1\x89\xE6\xB1\x89\xED\xA0\x80") << "UTF-8"
            << "UTF-8";
        // F0 announces four bytes and only three follow the space, so the fault shows at the end
        // of the input but belongs to offset 4.
        QTest::newRow("UTF-8 cut short") << QByteArray("\xE6\xB1\x89 \xF0\xA0\x80") << "UTF-8"
                                         << "UTF-8";
        QTest::newRow("GBK invalid") << QByteArray("\xC4\xE3\xC4\xE3\x81\x20") << "GBK"
                                     << "UTF-8";
        // The pair takes bytes 2 to 5, so cuts at 3, 4 and 5 split either a unit or the pair
        // itself.
        QTest::newRow("unencodable after a split pair")
            << encoded(QStringLiteral("a𠀀书"), "UTF-16LE") << "UTF-16LE"
            << "Big5";
        // B0 A1 is a complete two-byte character. 95 32 82 then lacks its fourth byte, and three
        // pending bytes have to be remembered across blocks.
        QTest::newRow("GB18030 four-byte character cut short")
            << QByteArray("\xB0\xA1\x95\x32\x82") << "GB18030"
            << "UTF-8";
    }

    void blocksCutAnywhereGiveTheOneShotResult()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);

        // Serves only as the reference: this test proves that cutting makes no difference, while
        // the tests above check that the result itself is right.
        const Outcome whole = oneShot(input, inputEncoding, outputEncoding);
        // Both ends are included, so a cut that splits nothing off must be harmless as well.
        for (qsizetype cut = 0; cut <= input.size(); ++cut)
            QCOMPARE(streamed(input, {cut}, inputEncoding, outputEncoding), whole);
        // Cuts at 1 up to size - 1 leave blocks of one byte each, the case in which the most state
        // is carried from call to call.
        QList<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < input.size(); ++cut)
            everyByte.append(cut);
        QCOMPARE(streamed(input, everyByte, inputEncoding, outputEncoding), whole);
    }

    // Replacements shorter or longer than their characters, inside runs long enough for the wide
    // steps and at their ends, are written whole.
    void replacementsOfOtherLengthsAreWrittenWhole()
    {
        // In UTF-8, 汉 and 字 shrink from three bytes to two, é grows from two to three, and 书 keeps
        // its length. A wide step that assumes equal lengths would misplace what follows.
        const auto table = std::make_shared<CharacterTableConverter>(CharacterTable::fromLexicon(
            CharacterLexicon::parse(QStringLiteral("lengths"), u"汉Ω,字ж,é漢,书書,")));
        // Single odd characters stand inside runs of 书 and at their ends, and then whole runs
        // shrink or grow, so the output position drifts away from the input position in both
        // directions.
        const QString text =
            QStringLiteral("书书书书书汉书书书书书 书书书书字书书书书书书é书书书书书"
                           "\nab汉汉汉汉汉汉汉汉éééééé字");
        const QString expected = convertText(*table, text);
        for (const char *output : {"UTF-8", "UTF-16LE", "GB18030"}) {
            Outcome converted;
            converted.bytes = encoded(expected, output);
            // One byte at a time; seven, which divides into neither two-byte nor three-byte
            // characters; and 4096, which is more than the whole text and so gives a single block.
            for (const qsizetype block : {1, 7, 4096})
                QCOMPARE(inBlocks(encoded(text, "UTF-8"), block, kUtf8, QString::fromLatin1(output),
                                  table),
                         converted);
        }
    }

    // The direct UTF-8 path and the path through QString agree on text and on validity.
    void directPathAgreesWithQt()
    {
        QRandomGenerator random(20261220);
        // Whether an input is valid depends on the neighbours, not on each piece: E6 B1 is cut
        // short by itself, but followed by the piece 80 it becomes the valid character E6 B1 80.
        // That is why Qt's decoder judges the whole input.
        const QByteArray pieces[] = {"a",
                                     "\n",
                                     "\xE6\xB1\x89",
                                     "\xE4\xB9\xA6",
                                     "\xC3\xA9",
                                     "\xF0\x9F\x98\x80",
                                     "\xEF\xBB\xBF",
                                     "\x80",
                                     "\xE6\xB1",
                                     "\xED\xA0\x80",
                                     "\xC0\xAF",
                                     "\xF4\x90\x80\x80",
                                     "\xFF",
                                     "\xE0\xA0\x80"};
        for (int round = 0; round < 2000; ++round) {
            QByteArray input;
            // The upper limit is exclusive, so an input has one to seven pieces and is never
            // empty.
            const int count = random.bounded(1, 8);
            for (int i = 0; i < count; ++i)
                input += pieces[random.bounded(int(std::size(pieces)))];

            // Stateless makes an unfinished character at the end an error, since no more input
            // will follow. ConvertInitialBom keeps a leading EF BB BF as U+FEFF instead of
            // dropping it, as the converter under test does.
            QStringDecoder qtDecoder(QStringConverter::Utf8,
                                     QStringConverter::Flag::Stateless |
                                         QStringConverter::Flag::ConvertInitialBom);
            // QStringDecoder does its work when the result is turned into a QString, so this line
            // has to come before hasError() is asked.
            const QString text = qtDecoder.decode(input);
            const Outcome direct = oneShot(input, kUtf8, kUtf8);
            QVERIFY2(direct.kind.has_value() == qtDecoder.hasError(), input.toHex(' '));
            // For invalid input only the verdict is compared; Qt's text then holds replacement
            // characters and would be no useful reference.
            if (!direct.kind) {
                const QString expected = convertText(*jf(), text);
                QCOMPARE(direct.bytes, expected.toUtf8());
                // A second output encoding, so the agreement does not rest on input and output
                // having the same form.
                QCOMPARE(oneShot(input, kUtf8, QStringLiteral("UTF-16LE")).bytes,
                         encoded(expected, "UTF-16LE"));
            }
        }
    }

    // The one choice of a stream's way, for the encodings and what the converter offers: a
    // character table takes its own path wherever it reads the input, the rest goes through
    // UTF-8 or UTF-16 (a phrase converter's between legacy encodings too); the kernels are those
    // conversions run.
    void choosesOnePath_data()
    {
        QTest::addColumn<QString>("conversion");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("path");
        using Path = StreamRoute::Path;
        // The path goes into the row as an int and is compared as an int, so StreamRoute::Path
        // values appear as numbers in a failure.
        const auto row = [](const char *conversion, const char *in, const char *out, Path path) {
            QTest::addRow("%s %s to %s", conversion, in, out)
                << QString::fromLatin1(conversion) << QString::fromLatin1(in)
                << QString::fromLatin1(out) << int(path);
        };
        // With UTF-8 on both sides the two conversions share a path; the rows below, with other
        // encodings, are where they part.
        row("jf", "UTF-8", "UTF-8", Path::Utf8Direct);
        row("s2t", "UTF-8", "UTF-8", Path::Utf8Direct);
        row("jf", "UTF-8", "GBK", Path::CharacterTable);
        row("jf", "GBK", "GBK", Path::CharacterTable);
        row("fj", "Big5", "UTF-16LE", Path::CharacterTable);
        row("jf", "UTF-16BE", "UTF-8", Path::CharacterTable);
        // "UTF-16" leaves the byte order to the mark, so even this conversion goes through UTF-16,
        // while the row above, with its fixed order, takes the table path.
        row("jf", "UTF-16", "UTF-8", Path::Utf16Working);
        // UTF-32LE with its fixed order goes through UTF-8; the last row shows that plain "UTF-32"
        // goes through UTF-16 instead.
        row("jf", "UTF-32LE", "UTF-8", Path::Utf8Working);
        row("s2t", "GBK", "GBK", Path::Utf8Working);
        row("t2s", "Big5", "GB18030", Path::Utf8Working);
        row("s2t", "GBK", "UTF-8", Path::Utf8Working);
        row("s2tw", "GBK", "Big5", Path::Utf8Working);
        row("s2t", "UTF-16LE", "GBK", Path::Utf8Working);
        row("s2t", "UTF-32", "GBK", Path::Utf16Working);
    }

    void choosesOnePath()
    {
        QFETCH(QString, conversion);
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(int, path);
        // Nothing is converted here: the route has to be settled by the constructor, from the
        // converter and the two encodings alone.
        const StreamConverter stream(sharedConverter(conversion), Encoding::fromName(in),
                                     Encoding::fromName(out));
        QCOMPARE(int(stream.route().path), path);
        // The stream must report the kernels that init() put in force, otherwise the repetition
        // over kernel rows would test the same code again.
        QCOMPARE(stream.route().kernels, activeKernels());
    }

    // Long Chinese text with one other sequence in it, at every place that matters to the wide
    // steps (which take 64 bytes at a time, 4096 at a time as a block): a character of another
    // length or of the leads E0 and ED converts as Qt reads it, a bad sequence is found where it
    // starts, whole and in blocks.
    void oneOtherSequenceInLongText_data()
    {
        QTest::addColumn<QByteArray>("sequence");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << true;
        // U+0800, the smallest character of three bytes. After E0 the second byte must be at least
        // A0, so this is the edge next to the overlong forms.
        QTest::newRow("lead E0") << QByteArray("\xE0\xA0\x80") << true;
        // U+D7FF, the last character before the surrogates. After ED the second byte must not go
        // above 9F.
        QTest::newRow("lead ED") << QByteArray("\xED\x9F\xBF") << true;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF") << true;
        QTest::newRow("lone continuation") << QByteArray("\x80") << false;
        // Stays cut short wherever it is put, because the sequence goes in at a character start
        // and so no continuation byte follows it.
        QTest::newRow("three-byte character cut short") << QByteArray("\xE6\xB1") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\x80") << false;
        QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("byte FF") << QByteArray("\xFF") << false;
    }

    void oneOtherSequenceInLongText()
    {
        QFETCH(QByteArray, sequence);
        QFETCH(bool, valid);
        // Longer than two blocks of 4096, so the places around 8192 still lie inside the text.
        const QByteArray base = mixedChinese(8400).toUtf8();

        QList<qsizetype> places;
        // Around 64 this gives places 58 to 67, so a sequence of up to four bytes ends before the
        // edge, lies across it or starts after it. Around 0 the negative places are raised to 0
        // and simply repeat.
        for (const qsizetype edge : {0, 64, 4096, 8192})
            for (qsizetype near = edge - 6; near <= edge + 3; ++near)
                places.append(std::max<qsizetype>(near, 0));
        places.append(base.size());
        for (const qsizetype wanted : places) {
            qsizetype at = wanted;
            // Moves on to the next character start, at most two bytes further, because splitting a
            // character of the base would add a second fault before or after the one meant.
            while (at < base.size() && (uchar(base[at]) & 0xC0) == 0x80)
                ++at;
            const QByteArray input = base.first(at) + sequence + base.sliced(at);
            // The mark is kept for the row that inserts EF BB BF at offset 0. By default the
            // decoder would drop it there, and the expected text would lack it.
            QStringDecoder keepingMark(QStringConverter::Utf8,
                                       QStringConverter::Flag::ConvertInitialBom);
            Outcome expected = invalidAt(at);
            if (valid)
                expected = {convertText(*jf(), QString(keepingMark.decode(input))).toUtf8(), {}};
            const QByteArray where = "at " + QByteArray::number(at);
            QVERIFY2(oneShot(input, kUtf8, kUtf8) == expected, where);
            // One byte more than the wide steps of 64 and 4096, so a block never ends evenly with
            // them and its edge moves on against the characters.
            for (const qsizetype block : {65, 4097})
                QVERIFY2(inBlocks(input, block, kUtf8, kUtf8) == expected, where);
        }
    }

    // UTF-16 with one other unit or pair in long Chinese text, at each place that matters to the
    // wide steps to UTF-8 (64 bytes at a time, 1024 as a block): converted as Qt reads it, or the
    // character it cannot write named where it is, whole and in blocks, in both byte orders.
    void oneOtherUnitInLongUtf16_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("writable");
        QTest::newRow("two bytes in UTF-8") << QStringLiteral("é") << true;
        QTest::newRow("pair of surrogates") << QStringLiteral("𠀀") << true;
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFF") << true;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << false;
    }

    void oneOtherUnitInLongUtf16()
    {
        QFETCH(QString, other);
        QFETCH(bool, writable);
        // Every other character first, so that the output table knows them all and no unit is
        // refused for being new: a unit misread or misplaced would show.
        QString known;
        // 65536 - 32 - 2048 = 63456 units. Surrogates are left out because they would stand alone
        // here and stop the conversion before it reached the unit under test.
        for (char32_t unit = 0x20; unit < 0x10000; ++unit) {
            if (!QChar::isSurrogate(unit))
                known += QChar(unit);
        }
        // Holds no surrogate pairs, so it can be cut at any unit without the search for a
        // character start that the UTF-8 test needs.
        const QString text = mixedChinese(7000);
        for (const char *encoding : {"UTF-16LE", "UTF-16BE"}) {
            // Counted in units of two bytes: 32 units are 64 bytes and 512 units are 1024 bytes,
            // the sizes of the wide steps.
            for (const qsizetype edge : {0, 32, 512, 1024}) {
                for (qsizetype near = std::max<qsizetype>(edge - 2, 0); near <= edge + 1; ++near) {
                    const QString input = known + text.first(near) + other + text.sliced(near);
                    // Two bytes for each unit in front, the known characters included: with near =
                    // 0 the offset is 2 * 63456 = 126912.
                    const qsizetype at = 2 * (known.size() + near);
                    const Outcome expected = writable
                                                 ? Outcome{convertText(*jf(), input).toUtf8(), {}}
                                                 : unencodableAt(at, 0xD800);
                    const QByteArray bytes = encoded(input, encoding);
                    const QByteArray where = QByteArray(encoding) + " at " + QByteArray::number(at);
                    QVERIFY2(oneShot(bytes, QString::fromLatin1(encoding), kUtf8) == expected,
                             where);
                    // An odd block size cuts a unit in half at every other block edge, so the
                    // stream must carry single bytes over.
                    QVERIFY2(inBlocks(bytes, 1001, QString::fromLatin1(encoding), kUtf8) ==
                                 expected,
                             where);
                }
            }
        }
    }

    // Long stretches of another script between Chinese ones (which the wide steps take in ever
    // longer stretches byte by byte): the same text as Qt reads it, and a bad byte in any of
    // them found where it is.
    void stretchesOfOtherScriptsAmongChinese()
    {
        // Repeats whole pieces until the size is reached and may run over by part of one: a piece
        // of 21 bytes is taken 429 times for 9000 and gives 9009.
        const auto repeated = [](const QString &piece, qsizetype bytes) {
            QString text;
            while (text.toUtf8().size() < bytes)
                text += piece;
            return text;
        };
        const QString other = QStringLiteral("Привет, café! ");
        const QString chinese = QStringLiteral("汉字书，发展a\n");
        // With pieces of 21 and 20 bytes the stretches begin at 0, 9009, 18009 and 21012, and the
        // text ends at 24012. Changing a piece or a length moves these borders away from the
        // places tried below.
        const QByteArray text = (repeated(other, 9000) + repeated(chinese, 9000) +
                                 repeated(other, 3000) + repeated(chinese, 3000))
                                    .toUtf8();
        const Outcome converted{convertText(*jf(), QString::fromUtf8(text)).toUtf8(), {}};
        QCOMPARE(oneShot(text, kUtf8, kUtf8), converted);
        QCOMPARE(inBlocks(text, 4097, kUtf8, kUtf8), converted);
        // Each of the four stretches is hit at least once, with 8999 and 9001 close before the
        // first change of script.
        for (const qsizetype wanted : {100, 5000, 8999, 9001, 12000, 18500, 20000, 22000}) {
            qsizetype at = wanted;
            while ((uchar(text[at]) & 0xC0) == 0x80)
                ++at;
            // FF occurs nowhere in UTF-8, and it is inserted at a character start, so it is the
            // first and only fault and its offset is exactly at.
            const QByteArray input = text.first(at) + '\xFF' + text.sliced(at);
            QVERIFY2(oneShot(input, kUtf8, kUtf8) == invalidAt(at), "at " + QByteArray::number(at));
        }
    }

    // A converter that holds back the start of a possible phrase gets it again with the next
    // block: every cut gives the whole text's bytes, and an error its offset.
    void heldBackPhrasesSurviveEveryCut_data()
    {
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<QString>("text");
        // 发 becomes 髮 within 头发 but 發 in 发展, so a phrase torn apart by a cut would show in the
        // text. The final 头 could begin another phrase, and only the end of the input settles it.
        QTest::newRow("UTF-8 directly") << "UTF-8" << QStringLiteral("头发发展中的头发𠀀头");
        QTest::newRow("through UTF-16") << "GB18030" << QStringLiteral("头发发展中的头发𠀀头");
        QTest::newRow("unencodable after a phrase") << "Big5" << QStringLiteral("头发头发们头发");
    }

    void heldBackPhrasesSurviveEveryCut()
    {
        QFETCH(QString, outputEncoding);
        QFETCH(QString, text);
        const auto converter = std::make_shared<PhraseConverter>();
        const QByteArray input = text.toUtf8();
        const Outcome whole = oneShot(input, kUtf8, outputEncoding, converter);
        // Four characters of three bytes stand before 们, so the error is at 12. Characters held
        // back and handed in again must not be counted twice.
        if (outputEncoding == QLatin1String("Big5"))
            QCOMPARE(whole, unencodableAt(QStringLiteral("头发头发").toUtf8().size(), U'们'));
        else
            QCOMPARE(decoded(whole.bytes, qPrintable(outputEncoding)),
                     QStringLiteral("頭髮發展中的頭髮𠀀頭"));
        // Tries each pair of cuts with first <= second, which includes empty blocks at the start,
        // in the middle and at the end. The text of 31 bytes gives 32 * 33 / 2 = 528 pairs.
        for (qsizetype first = 0; first <= input.size(); ++first) {
            for (qsizetype second = first; second <= input.size(); ++second) {
                const Outcome cut = outcomeOf([&] {
                    // A new stream for each pair of cuts, because it carries held-back input and
                    // its offset from one call to the next.
                    StreamConverter stream(converter, Encoding::utf8(),
                                           Encoding::fromName(outputEncoding));
                    QByteArray out;
                    stream.convert(QByteArrayView(input).first(first), out);
                    stream.convert(QByteArrayView(input).sliced(first, second - first), out);
                    stream.convert(QByteArrayView(input).sliced(second), out);
                    // Must follow the last block: convert() cannot know that no more input comes,
                    // so a possible phrase start at the end is only resolved here.
                    stream.finish(out);
                    return out;
                });
                QVERIFY2(cut == whole,
                         qPrintable(QStringLiteral("cut at %1 and %2").arg(first).arg(second)));
            }
        }
    }

    // A character the output cannot hold is shown beside its code, where it can be shown.
    void unencodableCharacterIsNamed_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("outputEncoding");
        QTest::addColumn<QString>("message");

        // The message gives the output character first, since that is the one that cannot be
        // written, and then the input character with its offset in the input's own bytes. The same
        // character is at 2 in UTF-16LE after one unit and at 1 in GBK after one byte.
        QTest::newRow("simplified character as Big5")
            << QByteArray("ab\xE6\x9B\xB8") << "UTF-8"
            << "Big5"
            << QStringLiteral("character 书 (U+4E66), converted from 書 (U+66F8) at byte offset 2, "
                              "cannot be written as Big5");
        QTest::newRow("simplified character from UTF-16 as Big5")
            << QByteArray("a\0\xF8\x66", 4) << "UTF-16LE"
            << "Big5"
            << QStringLiteral("character 书 (U+4E66), converted from 書 (U+66F8) at byte offset 2, "
                              "cannot be written as Big5");
        QTest::newRow("simplified character from GBK as Big5")
            << QByteArray("a\x95\xf8") << "GBK"
            << "Big5"
            << QStringLiteral("character 书 (U+4E66), converted from 書 (U+66F8) at byte offset 1, "
                              "cannot be written as Big5");
        // The emoji is not changed by the conversion, so the message has no "converted from" part.
        QTest::newRow("emoji as GBK")
            << QByteArray("\xF0\x9F\x98\x80") << "UTF-8"
            << "GBK"
            << QStringLiteral("character 😀 (U+1F600) at byte offset 0 cannot be written as GBK");
        // U+200B has no visible form, so only its code is given; the lone surrogate below is
        // treated the same way.
        QTest::newRow("invisible character as GBK")
            << QByteArray("a\xE2\x80\x8B") << "UTF-8"
            << "GBK"
            << QStringLiteral("character U+200B at byte offset 1 cannot be written as GBK");
        QTest::newRow("lone surrogate as UTF-8")
            << QByteArray("\x00\xD8", 2) << "UTF-16LE"
            << "UTF-8"
            << QStringLiteral("character U+D800 at byte offset 0 cannot be written as UTF-8");
    }

    void unencodableCharacterIsNamed()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, inputEncoding);
        QFETCH(QString, outputEncoding);
        QFETCH(QString, message);
        try {
            convertBytes(input, fj(), Encoding::fromName(inputEncoding),
                         Encoding::fromName(outputEncoding));
            // Reached only when nothing was thrown; without it the test would pass although the
            // conversion had succeeded.
            QFAIL("converted");
        } catch (const StreamError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    // The phrase engine's working paths: the input character of a phrase that gave the one
    // the output cannot hold, at its own offset, through UTF-8 and through UTF-16.
    void unwritableCharacterOfAPhraseIsNamed_data()
    {
        // The offset is kept as text because it is put into the expected message as it stands.
        QTest::addColumn<QString>("inputEncoding");
        QTest::addColumn<QString>("offset");
        const QString text = QStringLiteral("行为准则\n");
        QTest::newRow("UTF-8") << "UTF-8"
                               << "3";
        QTest::newRow("UTF-16LE") << "UTF-16LE"
                                  << "2";
        // Two bytes of mark and two of 行 stand before 为, which gives 4; without the mark the row
        // above expects 2.
        QTest::newRow("UTF-16 with its mark") << "UTF-16"
                                              << "4";
        QTest::newRow("GBK") << "GBK"
                             << "2";
        QTest::newRow("GB18030") << "GB18030"
                                 << "2";
    }

    void unwritableCharacterOfAPhraseIsNamed()
    {
        QFETCH(QString, inputEncoding);
        QFETCH(QString, offset);
        // Qt's "UTF-16" encoder would use the byte order of the machine. Encoding as UTF-16BE and
        // adding the matching mark FE FF below gives the same input everywhere.
        QStringEncoder encoder(inputEncoding == u"UTF-16" ? "UTF-16BE" : qPrintable(inputEncoding));
        QByteArray input = encoder.encode(QStringLiteral("行为准则\n"));
        if (inputEncoding == u"UTF-16")
            input.prepend("\xFE\xFF");
        try {
            convertBytes(input, sharedConverter(QStringLiteral("s2t")),
                         Encoding::fromName(inputEncoding),
                         Encoding::fromName(QStringLiteral("Big5")));
            QFAIL("converted");
        } catch (const StreamError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("character 爲 (U+7232), converted from 为 (U+4E3A) at byte "
                                    "offset %1, cannot be written as Big5")
                         .arg(offset));
            // The error carries the character that was read, 为, and not 爲, which was to be
            // written.
            QCOMPARE(error.inputCodePoint(), U'为');
        }
    }

    void unknownEncodingIsRefused()
    {
        // find() reports an unknown or empty name by its return value, while fromName() throws
        // std::invalid_argument for one, so callers can choose how to learn of it.
        QVERIFY(!Encoding::find(QStringLiteral("no-such-encoding")));
        QVERIFY(!Encoding::find(QString()));
        QVERIFY(Encoding::find(QStringLiteral("gb18030")));
        // Names are matched loosely, but name() returns the canonical spelling.
        QCOMPARE(Encoding::fromName(QStringLiteral("utf8")).name(), kUtf8);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 Encoding::fromName(QStringLiteral("no-such-encoding")));
    }

private:
    // Set by init() and released by cleanup(); a member, since the choice must outlive init() and
    // last through the test body.
    kerneltesting::KernelRows m_kernels;
};

// Runs the tests without creating an application object, so code called from here must not depend
// on one. The moc file is included because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_APPLESS_MAIN(TestStreamConverter)
#include "tst_stream_converter.moc"

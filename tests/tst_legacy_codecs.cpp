// The tables that read and write GBK, GB18030 and Big5 agree with Qt's own codecs on every
// character: they are learnt from Qt, and what they infer without asking (bytes Qt rejects,
// units it cannot write, GB18030's arithmetic) is checked here against Qt code by code.

#include "CountingCodecs.h"
#include "Gb18030FourByte.h"
#include "KernelRows.h"
#include "LegacyDecodeTable.h"
#include "LegacyEncodeTable.h"

#include <QTest>

using namespace morvelle;
using Family = Encoding::Family;

// Needed at global scope for Family to be a column type.
Q_DECLARE_METATYPE(Encoding::Family)

namespace
{

// Each call stands alone: a sequence cut short counts as an error at once instead of being held
// for the next call.
constexpr auto kStateless = QStringConverter::Flag::Stateless;

// Whatever is neither GBK nor GB18030 is named Big5, so only the three families of addFamilyRows()
// may be passed.
const char *qtName(Family family)
{
    return family == Family::Gbk ? "GBK" : family == Family::Gb18030 ? "GB18030" : "Big5";
}

// What Qt makes of bytes alone: one unit, or nothing (an error, or anything else).
std::optional<char16_t> qtUnitOf(CountingDecoder &decoder, QByteArrayView bytes)
{
    // The count runs on over the decoder's life, so it is compared before and after. That lets one
    // decoder serve thousands of calls, though an earlier one failed.
    const qsizetype errors = decoder.errorCount();
    const QString units = decoder.decode(bytes);
    if (decoder.errorCount() != errors || units.size() != 1 || units[0].isSurrogate())
        return std::nullopt;
    return units[0].unicode();
}

QByteArray bytesOf(const std::array<uchar, 4> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), 4);
}

void addFamilyRows()
{
    QTest::addColumn<Family>("family");
    QTest::newRow("GBK") << Family::Gbk;
    QTest::newRow("GB18030") << Family::Gb18030;
    QTest::newRow("Big5") << Family::Big5;
}

} // namespace

class TestLegacyCodecs : public QObject
{
    Q_OBJECT

private slots:
    // Every test once for each kernel.
    void initTestCase_data() { kerneltesting::addKernelRows(); }
    void init() { m_kernels.use(); }
    void cleanup() { m_kernels.release(); }

    void everyPairDecodesAsQtDecodesIt_data() { addFamilyRows(); }

    void everyPairDecodesAsQtDecodesIt()
    {
        QFETCH(Family, family);
        const LegacyDecodeTable &table = LegacyDecodeTable::of(family);
        CountingDecoder decoder(qtName(family), kStateless);
        // Every lead from 81 to FE is tried with every trail, pairs Qt rejects included. Two empty
        // optionals compare equal, so for those the table must have no unit either.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = LegacyDecodeTable::kFirstTrail; trail <= 0xFE; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                const std::optional<char16_t> expected = qtUnitOf(decoder, QByteArrayView(pair, 2));
                QVERIFY2(table.unitOf(LegacyDecodeTable::pairKey(lead, trail)) == expected,
                         qPrintable(QByteArray(pair, 2).toHex()));
            }
        }
    }

    // A byte alone is a character, the start of one, or never valid; Qt says which.
    void everyByteIsWhatQtTakesItFor_data() { addFamilyRows(); }

    void everyByteIsWhatQtTakesItFor()
    {
        QFETCH(Family, family);
        const LegacyDecodeTable &table = LegacyDecodeTable::of(family);
        for (int byte = 0; byte < 256; ++byte) {
            const char alone[1] = {char(byte)};
            // Both decoders are new for each byte, because the waiting one keeps a lead it has
            // been given and would join it to the next byte.
            CountingDecoder whole(qtName(family), kStateless);
            CountingDecoder waiting(qtName(family));
            const std::optional<char16_t> unit = qtUnitOf(whole, QByteArrayView(alone, 1));
            const QString started = waiting.decode(QByteArrayView(alone, 1));
            const LegacyDecodeTable::ByteKind kind = table.kindOf(uchar(byte));
            if (unit) {
                QCOMPARE(kind, LegacyDecodeTable::ByteKind::Single);
                // A single byte is its own key in the table, whereas a pair goes through
                // pairKey().
                QCOMPARE(table.unitOf(byte), unit);
            } else {
                // No output and no error means that Qt is holding the byte until more come, which
                // makes it a lead. In GBK, 81 waits like this, while 41 is "A" at once.
                const bool waits = started.isEmpty() && !waiting.hasError();
                QCOMPARE(kind, waits ? LegacyDecodeTable::ByteKind::Lead
                                     : LegacyDecodeTable::ByteKind::Invalid);
            }
        }
    }

    void gb18030FourByteFormsDecodeAsQtDecodesThem()
    {
        const LegacyDecodeTable &table = LegacyDecodeTable::of(Family::Gb18030);
        CountingDecoder decoder("GB18030", kStateless);
        // The Basic Multilingual Plane's, one by one; past them, up to 84 39 FE 39, none.
        for (qint32 index = 0; index < 50400; ++index) {
            const QByteArray bytes = bytesOf(gb18030::bytesOfIndex(index));
            const std::optional<char16_t> expected = qtUnitOf(decoder, bytes);
            // From kBmpCount on the table isn't asked; nothing is expected, so Qt has to reject
            // those forms.
            const std::optional<char16_t> found =
                index < gb18030::kBmpCount ? table.unitOf(LegacyDecodeTable::fourByteKey(index))
                                           : std::nullopt;
            QVERIFY2(found == expected, bytes.toHex().constData());
        }
        // The supplementary planes, all in one call: in order, from U+10000 to U+10FFFF.
        QByteArray supplementary;
        // The order matters: the results are matched to their numbers by position alone.
        for (qint32 offset = 0; offset < gb18030::kSupplementaryCount; ++offset)
            supplementary += bytesOf(gb18030::bytesOfIndex(gb18030::kSupplementaryStart + offset));
        const qsizetype errorsBefore = decoder.errorCount();
        // Each character comes out as a surrogate pair; toUcs4() joins the halves, leaving one
        // entry for each four bytes.
        const QList<uint> codePoints = QString(decoder.decode(supplementary)).toUcs4();
        QCOMPARE(decoder.errorCount(), errorsBefore);
        // Checked before the loop, which indexes codePoints up to this count.
        QCOMPARE(codePoints.size(), qsizetype(gb18030::kSupplementaryCount));
        for (qint32 offset = 0; offset < gb18030::kSupplementaryCount; ++offset) {
            const char32_t expected =
                gb18030::supplementaryOfIndex(gb18030::kSupplementaryStart + offset);
            QCOMPARE(char32_t(codePoints[offset]), expected);
        }
        // Every other number names nothing: 85 30 81 30 to 8F 39 FE 39, and from past
        // U+10FFFF to FE 39 FE 39, sampled.
        CountingDecoder rejecting("GB18030", kStateless);
        // 126 leads of 12600 forms make up the whole range. The step 97 is prime and shares no
        // factor with 10 or 126, so the samples don't settle on a few values of any byte.
        for (qint32 index = 50400; index < 126 * 12600; index += 97) {
            // The supplementary range lies inside the sampled one and does name characters, as
            // checked above.
            if (index >= gb18030::kSupplementaryStart &&
                index < gb18030::kSupplementaryStart + gb18030::kSupplementaryCount)
                continue;
            // Zero is the answer for a number without a character; it can't be mistaken for one,
            // as supplementary characters start at U+10000.
            QCOMPARE(gb18030::supplementaryOfIndex(index), char32_t(0));
            QVERIFY2(!qtUnitOf(rejecting, bytesOf(gb18030::bytesOfIndex(index))),
                     bytesOf(gb18030::bytesOfIndex(index)).toHex().constData());
        }
    }

    // Every unit, surrogate halves included, encoded alone.
    void everyUnitEncodesAsQtEncodesIt_data() { addFamilyRows(); }

    void everyUnitEncodesAsQtEncodesIt()
    {
        QFETCH(Family, family);
        const LegacyEncodeTable &table = LegacyEncodeTable::of(family);
        CountingEncoder encoder(qtName(family), kStateless);
        for (int unit = 0; unit < 0x10000; ++unit) {
            const QChar character = QChar(char16_t(unit));
            const qsizetype errors = encoder.errorCount();
            const QByteArray bytes = encoder.encode(QStringView(&character, 1));
            // Both are needed: a new error rules the unit out whatever bytes came with it, and so
            // does an empty result without an error.
            const bool encodable = encoder.errorCount() == errors && !bytes.isEmpty();
            const EncodedCharacter found = table[char16_t(unit)];
            // Checked both ways: the table may neither lack a unit Qt writes nor offer one it
            // can't.
            QVERIFY2(found.isEmpty() == !encodable, qPrintable(QString::number(unit, 16)));
            if (encodable) {
                QByteArray foundBytes;
                for (int k = 0; k < found.length(); ++k)
                    foundBytes.append(char(found.byte(k)));
                QCOMPARE(foundBytes, bytes);
            }
        }
    }

    void supplementaryCharactersEncodeAsQtEncodesThem_data() { addFamilyRows(); }

    void supplementaryCharactersEncodeAsQtEncodesThem()
    {
        QFETCH(Family, family);
        const LegacyEncodeTable &table = LegacyEncodeTable::of(family);
        CountingEncoder encoder(qtName(family), kStateless);
        // The step is 0x1003, so the low digits shift as well as the high ones: 256 samples,
        // spread over all sixteen supplementary planes.
        for (char32_t codePoint = 0x10000; codePoint <= 0x10FFFF; codePoint += 4099) {
            // The view passed to the encoder points into this object, so it needs a name to live
            // beyond this line.
            const auto units = QChar::fromUcs4(codePoint);
            const qsizetype errors = encoder.errorCount();
            const QByteArray bytes = encoder.encode(QStringView(units));
            const EncodedCharacter found = table.supplementary(codePoint);
            // The table must be empty exactly where Qt counts an error, so a family that can't
            // write these characters is checked too.
            QCOMPARE(found.isEmpty(), encoder.errorCount() != errors);
            if (!found.isEmpty())
                QCOMPARE(bytesOf(gb18030::bytesOfSupplementary(codePoint)), bytes);
        }
    }

private:
    // Shared by init() and cleanup(), which take and release the kernel around each row.
    kerneltesting::KernelRows m_kernels;
};

QTEST_APPLESS_MAIN(TestLegacyCodecs)
#include "tst_legacy_codecs.moc"

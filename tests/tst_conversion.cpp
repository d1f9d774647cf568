/*
 * Checks the conversions that replace one character at a time, in both directions between
 * Simplified and Traditional. Most tests go through convert(), which looks up the shared converter
 * by its registry id and runs a whole string through it, with inputs and expected results coming
 * from the matching _data function. The last test works on the table beneath the converter and
 * writes over its own input. The expected strings pin what the tables hold, which is not always
 * what a reader of Chinese would choose.
 */
#include "CharacterDictionaries.h"
#include "CharacterTableConverter.h"
#include "ConversionRegistry.h"
#include "TextConversion.h"

#include <QRegularExpression>
#include <QTest>

using namespace morvelle;

namespace
{

// Conversions are named by their registry ids.
using Direction = QString;
namespace Directions
{
const Direction SimplifiedToTraditional = QStringLiteral("jf");
const Direction TraditionalToSimplified = QStringLiteral("fj");
} // namespace Directions

QString convert(const Direction &direction, const QString &text)
{
    return convertText(*sharedConverter(direction), text);
}

// Declares the columns as well as the rows, so a data function calls it once, with its full list.
void addResultRows(const QList<QPair<QString, QString>> &rows)
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    for (const auto &[input, expected] : rows)
        QTest::newRow(qPrintable(input + " -> " + expected)) << input << expected;
}

} // namespace

class TestConversion : public QObject
{
    Q_OBJECT

private slots:
    void simplifiedToTraditional_data()
    {
        // A result is not looked up again: 迭 gives 叠 and stops there, though 叠 as input gives 疊.
        // Neighbours do not count either, so 干 in 干净 becomes 幹.
        addResultRows({
            {"爱国", "愛國"},
            {"一二三", "壹二三"},
            {"沈阳", "沈陽"}, // 沈 is a replacement only: it stays
            {"干净", "幹淨"},
            {"Hello 世界", "Hello 世界"},
            {"愛國", "愛國"}, // already traditional
            {"迭", "叠"},
            {"叠", "疊"},
            {"疊", "疊"},
            {"三叁", "三三"},
            {"著着", "著著"},
        });
    }

    void simplifiedToTraditional()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(convert(Directions::SimplifiedToTraditional, input), expected);
    }

    void traditionalToSimplified_data()
    {
        // This direction does not undo the other. 三叁 became 三三 there but stays as it is here, and
        // 疊 goes one step to 叠, not on to 迭.
        addResultRows({
            {"愛國", "爱国"},
            {"一二三", "一二三"},
            {"爱国", "爱国"}, // already simplified
            {"沈阳", "沉阳"}, // first of 沈's two entries decides
            {"叠", "迭"},
            {"疊", "叠"},
            {"迭", "迭"},
            {"三叁", "三叁"},
            {"著着", "著着"},
        });
    }

    void traditionalToSimplified()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(convert(Directions::TraditionalToSimplified, input), expected);
    }

    void unchangedEitherWay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("tab") << "\t";
        QTest::newRow("ideographic space") << "\u3000";
        QTest::newRow("quote and backslash") << "\"\\";
        QTest::newRow("spaces") << "  a  b  ";
        // The three characters are 200, 201 and 233, so they lie on both sides of the bound in the
        // row's name.
        QTest::newRow("Latin-1 up to 200 and beyond") << "\u00C8\u00C9\u00E9";
        // U+20000 takes two UTF-16 units, and a table that works unit by unit must leave both
        // halves alone.
        QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U00020000");
        // The x keeps the two surrogates from forming a pair.
        const QChar lone[] = {QChar(0xD800), u'x', QChar(0xDC00)};
        QTest::newRow("lone surrogates") << QString(lone, 3);
        // The lowest and highest values of a 16-bit unit. The length is passed explicitly because
        // a NUL would end an ordinary C string.
        const QChar extremes[] = {QChar(0), QChar(0xFFFF)};
        QTest::newRow("nul and U+FFFF") << QString(extremes, 2);
    }

    void unchangedEitherWay()
    {
        QFETCH(QString, text);
        QCOMPARE(convert(Directions::SimplifiedToTraditional, text), text);
        QCOMPARE(convert(Directions::TraditionalToSimplified, text), text);
    }

    void lineBreaksSurvive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("CR LF") << "爱国\r\n干净\r\n";
        QTest::newRow("LF, no trailing break") << "爱国\n干净";
        QTest::newRow("CR") << "爱国\r干净\r";
        QTest::newRow("mixed with empty lines") << "\n\n爱国\r\n\r\n干 净\r\r\n\n";
        QTest::newRow("only breaks") << "\r\n\n\r";
    }

    // A whole text converts exactly as its lines do one by one, breaks untouched.
    void lineBreaksSurvive()
    {
        QFETCH(QString, text);
        // CR LF comes first among the alternatives, so it is taken as one break and not as a CR
        // followed by an LF.
        static const QRegularExpression lineBreak("\r\n|\n|\r");
        for (const Direction &direction :
             {Directions::SimplifiedToTraditional, Directions::TraditionalToSimplified}) {
            QString byLines;
            qsizetype lineStart = 0;
            // The text between two breaks is converted and the break itself is copied as found, so
            // byLines cannot lose or change one.
            for (auto match = lineBreak.globalMatch(text); match.hasNext();) {
                const auto found = match.next();
                byLines +=
                    convert(direction, text.mid(lineStart, found.capturedStart() - lineStart));
                byLines += found.captured();
                lineStart = found.capturedEnd();
            }
            // What follows the last break: 干净 in "爱国\n干净", or an empty string when the text ends
            // with a break.
            byLines += convert(direction, text.mid(lineStart));
            QCOMPARE(convert(direction, text), byLines);
        }
    }

    void inPlaceMatchesCopy()
    {
        const QString source = "简体：爱国、干净、沈阳。\r\nHello 世界\n";
        const CharacterTable &table = sharedCharacterDictionary("JF").table();
        QString text = source;
        // The string shares its data with source until the non-const data() detaches it; without
        // that, the conversion would write into source too.
        auto *units = reinterpret_cast<char16_t *>(text.data());
        // Source and destination are the same buffer, which works because one unit is replaced by
        // one unit and the length stays the same.
        table.convert(units, units, text.size());
        QCOMPARE(text, convertText(CharacterTableConverter(table), source));
        QCOMPARE(text, "簡體：愛國、幹淨、沈陽。\r\nHello 世界\n");
    }
};

QTEST_GUILESS_MAIN(TestConversion)
#include "tst_conversion.moc"

// The 16 embedded configurations: what each makes of a few phrases, with the outputs of the
// reference converter pinned here, through both encodings of the interface.

#include "EmbeddedConfigurations.h"
#include "PhraseTesting.h"

#include <QTest>

using namespace morvelle;
using namespace morvelle::phrase;
using namespace phrase_testing;

namespace
{

// Described characters, a supplementary one, a variation selector, a compatibility ideograph
// (normalized first), CR LF, a byte order mark inside the text, a lone CR.
const QByteArray kUnusual = "\xe2\xbf\xb0\xe5\x8f\x91\xe5\xa4\xb4 \xf0\xa0\x80\x80 "
                            "\xe5\x8f\x91\xef\xb8\x80 \xef\xa4\x80\r\n\xef\xbb\xbf\xe5\x90\x8e\r"
                            "\xe9\x9d\xa2\n";

} // namespace

// Asks for the converters by name and options, as a caller does. The list and the sharing of
// converters have a test each; for the conversions, converts_data builds rows of configuration,
// input and expected bytes, and QTest runs converts once for each. The class keeps no members, so
// the tests pass nothing to each other and can run in any order.
class TestPhraseConfigurations : public QObject
{
    Q_OBJECT

private slots:
    // OpenCC's sixteen, then Morvelle's refinements of the Taiwan standards.
    void listsTheSixteenAndTheRefinements()
    {
        // QCOMPARE compares the lists place by place, so a configuration added, dropped or moved
        // in the table fails here until this list follows.
        const QStringList expected = {"s2t",   "t2s",   "s2tw",  "tw2s",  "s2hk",  "hk2s",
                                      "s2twp", "tw2sp", "s2hkp", "hk2sp", "t2tw",  "tw2t",
                                      "t2hk",  "hk2t",  "t2jp",  "jp2t",  "s2tw+", "s2twp+"};
        QStringList names;
        for (const EmbeddedConfiguration &configuration : embeddedConfigurations()) {
            names.push_back(configuration.name);
            QVERIFY2(!configuration.description.isEmpty(), qPrintable(configuration.name));
            QVERIFY(isEmbeddedConfiguration(configuration.name));
        }
        QCOMPARE(names, expected);
        QVERIFY(!isEmbeddedConfiguration(QStringLiteral("s2x")));
        QCOMPARE(embeddedConverter(QStringLiteral("s2x"), {}), nullptr);
    }

    void sharesOneConverterPerNameAndOptions()
    {
        // The pointers are compared, not the outputs. Holding this one keeps the first converter
        // alive, so its address cannot be reused for the {true} converter, which must be another
        // object.
        const auto plain = embeddedConverter(QStringLiteral("t2s"), {});
        QCOMPARE(embeddedConverter(QStringLiteral("t2s"), {}), plain);
        QVERIFY(embeddedConverter(QStringLiteral("t2s"), {true}) != plain);
    }

    void converts_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        const auto row = [](const char *configuration, const char *input, const char *expected) {
            QTest::addRow("%s %s", configuration, input)
                << QString::fromLatin1(configuration) << QByteArray(input) << QByteArray(expected);
        };
        row("s2t", "我的头发很长。", "我的頭髮很長。");
        row("s2t", "皇后在里面", "皇后在裏面");
        row("s2t", "国语の芸术", "國語の芸術");
        row("t2s", "乾燥的衣服後面", "干燥的衣服后面");
        row("t2s", "繫鞋帶", "系鞋带");
        row("s2tw", "皇后在里面", "皇后在裡面");
        row("tw2s", "裡面的著作", "里面的著作");
        row("s2hk", "鼠标和软件", "鼠標和軟件");
        row("hk2s", "頭髮很長，軟件", "头发很长，软件");
        row("s2twp", "鼠标和软件", "滑鼠和軟體");
        row("s2twp", "香港的士", "香港計程車");
        row("tw2sp", "滑鼠和軟體", "鼠标和软件");
        // Both words end as 出租车, so the way back cannot tell them apart.
        row("tw2sp", "出租車和計程車", "出租车和出租车");
        row("s2hkp", "鼠标和软件", "滑鼠和軟件");
        // Only 滑鼠 is replaced as a word here; 軟體 merely changes its characters, where tw2sp above
        // makes it 软件.
        row("hk2sp", "滑鼠和軟體", "鼠标和软体");
        row("t2tw", "裏面的衞生", "裡面的衞生");
        row("t2tw", "爲什麼", "為什麼");
        row("tw2t", "裡面的著作", "裏面的著作");
        row("t2hk", "戶口和鉤子", "户口和鈎子");
        row("hk2t", "裏面的衞生", "裏面的衛生");
        row("hk2t", "温度", "溫度");
        row("t2jp", "國語の芸術と讀書", "国語の芸術と読書");
        // Only 国 and 芸 change: the simplified 语 and 术 are left as they are.
        row("jp2t", "国语の芸术", "國语の藝术");
        // The characters after the description character stay, though the first of them converts
        // where it comes again later in the text.
        QTest::addRow("s2t unusual characters")
            << QStringLiteral("s2t") << kUnusual
            << QByteArray("\xe2\xbf\xb0\xe5\x8f\x91\xe5\xa4\xb4 \xf0\xa0\x80\x80 \xe7\x99\xbc"
                          "\xef\xb8\x80 \xe8\xb1\x88\r\n\xef\xbb\xbf\xe5\xbe\x8c\r\xe9\x9d\xa2\n");
        // Long enough for the fast lane, whose characters with a four-byte value must leave it.
        QTest::addRow("t2s four-byte values within a long text")
            << QStringLiteral("t2s") << QByteArray("大車無輗，小車無軏。").repeated(40)
            << QByteArray("大车无𫐐，小车无𫐄。").repeated(40);
        // The compatibility ideograph goes a step further than in the s2t row above: its
        // normalized form is converted in turn.
        QTest::addRow("tw2sp unusual characters")
            << QStringLiteral("tw2sp") << kUnusual
            << QByteArray("\xe2\xbf\xb0\xe5\x8f\x91\xe5\xa4\xb4 \xf0\xa0\x80\x80 \xe5\x8f\x91"
                          "\xef\xb8\x80 \xe5\xb2\x82\r\n\xef\xbb\xbf\xe5\x90\x8e\r\xe9\x9d\xa2\n");
    }

    void converts()
    {
        QFETCH(QString, configuration);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const auto converter = embeddedConverter(configuration, {});
        // An unknown name gives null; stopping here keeps the lines below from dereferencing it.
        QVERIFY(converter);
        QCOMPARE(convertUtf8(*converter, input), expected);
        // QString::fromUtf8 drops a byte order mark at the start of its input, so one placed there
        // would go untested in this line; inside the text it is kept.
        QCOMPARE(convertUtf16(*converter, QString::fromUtf8(input)), QString::fromUtf8(expected));
    }

    // TSCharactersExt is marked as a tofu risk: only with the option does 㑮 become 𫝈.
    void includesTofuRiskDictionariesOnlyWhenAsked()
    {
        const QByteArray input = "㑮";
        QCOMPARE(convertUtf8(*embeddedConverter(QStringLiteral("t2s"), {}), input), input);
        QCOMPARE(convertUtf8(*embeddedConverter(QStringLiteral("t2s"), {true}), input),
                 QByteArray("\xf0\xab\x9d\x88"));
    }
};

QTEST_GUILESS_MAIN(TestPhraseConfigurations)
#include "tst_phrase_configurations.moc"

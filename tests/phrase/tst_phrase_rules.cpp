// The matching rules on small text-dictionary configurations of the user's own kind, with the
// outputs of the reference converter pinned: the longest key, group policies (union, short
// circuit, nested), stages feeding stages, segments converting apart, normalization first,
// several values, inline entries, a value that deletes, tofu-risk dictionaries, pairs the fast
// path must hand on.

#include "ConfigurationLoader.h"
#include "EmbeddedConfigurations.h"
#include "PhraseTesting.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace morvelle;
using namespace morvelle::phrase;
using namespace phrase_testing;

namespace
{

// Every character kept: QString::fromUtf8() drops a byte order mark at the start.
QString text(const char *utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8));
}

} // namespace

class TestPhraseRules : public QObject
{
    Q_OBJECT

private slots:
    void converts_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("expectedWithTofu");
        const auto row = [](const char *name, const char *configuration, const char *input,
                            const char *expected, const char *withTofu = nullptr) {
            QTest::newRow(name) << text(configuration) << text(input) << text(expected)
                                << text(withTofu ? withTofu : expected);
        };
        row("the longest key of a dictionary", "longest.json", "abcab", "32");
        row("union: longest of all, earlier on a tie", "union.json", "abc ab", "Y X");
        row("short circuit: first with a match", "short-circuit.json", "abc", "Pbc");
        row("union inside a short circuit", "nested.json", "abc ad", "Y Zd");
        row("a stage converts the previous output", "chain.json", "ab", "cc");
        row("segments convert apart", "segmented.json", "abc", "abc");
        row("no segmentation: one segment", "unsegmented.json", "abc", "aX");
        // a + bc costs less than ab + c; ab alone less than a + b, each word costing 5 nats.
        row("lattice: a phrase across the words", "lattice.json", "abc", "abc");
        row("lattice: a phrase where nothing reads better", "lattice.json", "abd ab", "Xd X");
        row("normalization first", "normalized.json", "xbc xa", "3 11");
        row("first value, phrase, inline, deletion", "values.json", "我的头发很长，发d。",
            "我的頭髮很长，發。");
        row("tofu-risk dictionaries and stages", "tofu.json", "qab", "qbb", "Tcc");
        row("a description is one unit", "longest.json", "⿰ab a", "⿰ab 1");
        row("a byte order mark begins a key and a value", "bom-key.json", "\uFEFFa a z",
            "\uFEFFb a Z");
        // Long enough for the UTF-8 fast path, which must not take 汉 alone before these.
        row("pairs with a two-byte, four-byte or normalized second character", "wide-pairs.json",
            "汉é 汉𠀀 汉x 汉 汉é 汉𠀀 汉x 汉 汉é 汉𠀀 汉x 汉 汉é 汉𠀀 汉x 汉",
            "P Q R H P Q R H P Q R H P Q R H");
        // Long enough too: 天下 begins only a longer key, 头发 is a key and begins a longer one.
        row("pairs that begin only longer keys, and pairs that are keys too", "lane-pairs.json",
            QByteArray("天下人 天下事 头发短 头发长 ").repeated(12).constData(),
            QByteArray("甲 乙下事 丙短 丁 ").repeated(12).constData());
        // ASCII between Chinese words is copied without a look at keys, unless some key holds it.
        row("ASCII that a key holds, after a character", "lane-pairs.json",
            QByteArray("号A 号 A 卡拉OK 卡拉 OK\n").repeated(12).constData(),
            QByteArray("戊 号 A 己 卡拉 OK\n").repeated(12).constData());
    }

    void converts()
    {
        QFETCH(QString, configuration);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QString, expectedWithTofu);
        const auto plain = loadConfigurationFile(fixture(configuration), {});
        QCOMPARE(convertUtf16(*plain, input), expected);
        QCOMPARE(convertUtf8(*plain, input.toUtf8()), expected.toUtf8());
        const auto withTofu = loadConfigurationFile(fixture(configuration), {true});
        QCOMPARE(convertUtf16(*withTofu, input), expectedWithTofu);
    }

    // A configuration of one's own may name the standard dictionaries without a copy beside it,
    // and a dictionary beside it wins over the standard one of the same name.
    void findsDictionariesBesideItThenAmongTheStandardOnes()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(QDir(folder.path()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("mine.json"), R"({ "conversion_chain": [{ "dict": {
            "type": "group", "dicts": [
                { "type": "text", "file": "phrases.txt" },
                { "type": "ocd2", "file": "STCharacters.ocd2" } ] } }] })");
        write(QStringLiteral("phrases.txt"), "软件\t軟體\n");
        const auto converter =
            loadConfigurationFile(QDir(folder.path()).filePath(QStringLiteral("mine.json")), {});
        QCOMPARE(convertUtf16(*converter, QStringLiteral("软件和鼠标")),
                 QStringLiteral("軟體和鼠標"));

        write(QStringLiteral("STCharacters.ocd2"), "not a dictionary");
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            loadConfigurationFile(QDir(folder.path()).filePath(QStringLiteral("mine.json")), {}));
    }

    // A NUL is a character like any other here (the reference drops the rest of its segment).
    void keepsNul()
    {
        const auto converter = loadConfigurationFile(fixture(QStringLiteral("longest.json")), {});
        const QByteArray input("a\0b", 3);
        QCOMPARE(convertUtf8(*converter, input), QByteArray("1\0b", 3));
        // After a character that starts longer keys, a NUL ends the match: it is not an empty
        // place of the key's trie (nor anything else of a real dictionary).
        const auto t2s = embeddedConverter(QStringLiteral("t2s"), {});
        for (int nuls = 1; nuls <= 8; ++nuls) {
            const QByteArray nul(nuls, '\0');
            QCOMPARE(convertUtf8(*t2s, "$" + QByteArray(24, '\0') + "發" + nul),
                     "$" + QByteArray(24, '\0') + "发" + nul);
        }
    }
};

QTEST_GUILESS_MAIN(TestPhraseRules)
#include "tst_phrase_rules.moc"

// The phrase engine's fast lanes (the fused lane, each stage's lane) against the general walk,
// byte for byte on the same inputs: long prose, one other sequence at every place that matters
// to the lanes (their lookahead, the 64 KiB blocks of a stream, the 256 KiB pieces of a call),
// and a call over 256 KiB against the same text in blocks.

#include "ConfigurationLoader.h"
#include "EmbeddedConfigurations.h"
#include "KernelRows.h"
#include "PhraseTesting.h"
#include "Utf8Validation.h"

#include <QRandomGenerator>
#include <QTest>

using namespace morvelle;
using namespace morvelle::phrase;
using namespace phrase_testing;

Q_DECLARE_METATYPE(std::shared_ptr<const PhraseConverter>)
Q_DECLARE_METATYPE(morvelle::phrase::PhraseLane)

namespace
{

using Converter = std::shared_ptr<const PhraseConverter>;

// What one conversion gave: its output, and where it stopped at an invalid byte.
struct Result {
    QByteArray out;
    qsizetype invalidAt = -1;

    bool operator==(const Result &) const = default;
};

char *toString(const Result &result)
{
    return qstrdup(QByteArray("invalid at " + QByteArray::number(result.invalidAt) + ", " +
                              QByteArray::number(result.out.size()) + " bytes: " +
                              result.out.left(60) + (result.out.size() > 60 ? "..." : ""))
                       .constData());
}

Result whole(const TextConverter &converter, const QByteArray &text)
{
    Result result;
    result.invalidAt = converter.convertUtf8(text, true, result.out).invalidAt;
    return result;
}

// As a stream offers it: blocks of `size`, each after what the converter left of the last.
Result inBlocks(const TextConverter &converter, const QByteArray &text, qsizetype size)
{
    Result result;
    QByteArray held;
    qsizetype offset = 0; // of the held text's start
    for (qsizetype from = 0; from < text.size() || from == 0; from += size) {
        held += text.mid(from, size);
        const bool atEnd = from + size >= text.size();
        const ConversionStep step = converter.convertUtf8(held, atEnd, result.out);
        if (step.invalidAt >= 0) {
            result.invalidAt = offset + step.invalidAt;
            return result;
        }
        held.remove(0, step.consumed);
        offset += step.consumed;
    }
    return result;
}

Converter embedded(const char *name)
{
    return embeddedConverter(QString::fromLatin1(name), {});
}

Converter fixtureConverter(const char *file)
{
    return loadConfigurationFile(fixture(QString::fromLatin1(file)), {});
}

// Prose in both scripts with phrases, the longest keys, keys that hold ASCII, full-width
// punctuation, a supplementary character, a byte order mark, runs with nothing to cut at, and
// the keys of the fixture of long values; at least `bytes` of UTF-8, every line a little
// different, so that characters start at every place of a block.
QByteArray prose(qsizetype bytes)
{
    const QByteArray paragraph =
        QStringLiteral("我的头发很长。苏维埃社会主义共和国联盟，虚心使人进步骄傲使"
                       "人落后。大目乾連冥間救母變文\n鼠标和软件在里面，干了干燥的"
                       "衣服。SQL注入攻击和PN结\r\n香港的士，宇宙飞船 café 𠀀\uFEFF"
                       "头发头发发展发干了干了头发发发头发长天下我们中国人的\n後來，"
                       "電腦軟體與網路；臺灣的計程車、資訊科技。   \t乾燥\n")
            .toUtf8();
    QByteArray text;
    for (int i = 0; text.size() < bytes; ++i) {
        QByteArray line = paragraph;
        // Cut at a character's start only.
        qsizetype keep = line.size() - i % 41;
        while ((uchar(line[keep]) & 0xC0) == 0x80)
            --keep;
        text += line.first(keep) + QByteArray(i % 7, ' ');
    }
    return text;
}

// Prose whose characters that have a compatibility form come in it here and there: the
// normalization changes them back, so phrases across them are found only after it.
QByteArray proseWithCompatibilityForms(qsizetype bytes)
{
    const QList<QPair<QString, QString>> forms = {
        {"來", "\uF92D"}, {"車", "\uF902"}, {"樂", "\uF914"}, {"年", "\uF98E"},
        {"理", "\uF9E4"}, {"行", "\uFA08"}, {"料", "\uF9BE"}, {"不", "\uF967"},
        {"聯", "\uF9B0"}, {"連", "\uF99A"}, {"數", "\uF969"}, {"讀", "\uF95A"},
    };
    QString text = QString::fromUtf8(prose(bytes)) +
                   QStringLiteral("後來的計程車不能行駛，快樂的一年理所當然；資料數據連線讀書，"
                                  "蘇聯聯合乾燥的頭髮\n")
                       .repeated(int(bytes / 4000) + 1);
    int k = 0;
    for (const auto &[character, compatibility] : forms) {
        for (qsizetype at = text.indexOf(character); at >= 0;
             at = text.indexOf(character, at + 1)) {
            if (++k % 3 == 0)
                text.replace(at, 1, compatibility);
        }
    }
    return text.toUtf8();
}

// Up to `count` keys of a stage, found by walking its trie from the CJK ideographs.
QStringList keysOf(const StageTable &stage, int count)
{
    QStringList keys;
    const auto visit = [&](const auto &self, const format::Node &node,
                           const QString &path) -> void {
        if (keys.size() >= count)
            return;
        if ((node.flags & format::kHasEntry) &&
            stage.entry(node.entry).keyCodePoints == path.toUcs4().size())
            keys.append(path);
        stage.forEachChild(node, [&](char32_t next, const format::Node &child) {
            self(self, child, path + QString::fromUcs4(&next, 1));
        });
    };
    for (char32_t first = 0x4E00; first < 0xA000 && keys.size() < count; first += 7) {
        format::Node node;
        if (stage.firstNode(first, node))
            visit(visit, node, QString::fromUcs4(&first, 1));
    }
    return keys;
}

// A stage's keys one after another, now with a comma between, now run together, now with a
// character of the next one before it: many keys, each where the walks see it anew.
QByteArray keysText(const StageTable &stage, int count)
{
    const QStringList keys = keysOf(stage, count);
    QString text;
    for (int k = 0; k < keys.size(); ++k) {
        text += keys[k];
        if (k % 3 == 0)
            text += u'，';
        else if (k % 3 == 1 && k + 1 < keys.size())
            text += keys[k + 1].back();
        if (k % 17 == 16)
            text += u'\n';
    }
    return text.toUtf8();
}

QByteArray keysText(const Converter &converter, int count)
{
    return keysText(*converter->pipeline().segmentation, count);
}

// The lanes to hold against the walk where the configuration takes them: a chain with a fused
// table takes the chain lane too, where it is switched off.
void addLaneRows(const QString &name, const Converter &converter,
                 const std::function<void(const QByteArray &, const Converter &)> &add)
{
    add(name.toUtf8() + " stage lane", converter->withLane(PhraseLane::Stage));
    if (converter->lane() == PhraseLane::Fused) {
        add(name.toUtf8() + " fused lane", converter);
        add(name.toUtf8() + " fused lane's steps", converter->withLane(PhraseLane::FusedSteps));
    }
    if (converter->pipeline().fusedChain)
        add(name.toUtf8() + " chain lane", converter->withLane(PhraseLane::Chain));
}

// Lines of a fixture's corners, each with other neighbours, some run together.
QByteArray cornerLines(const QStringList &pieces, qsizetype bytes)
{
    QString text;
    for (int k = 0; text.size() * 3 < bytes; ++k) {
        text += pieces[k % pieces.size()] + pieces[(k * 7 + 3) % pieces.size()];
        text += k % 3 == 0 ? QStringLiteral("，") : k % 3 == 1 ? QStringLiteral(" ") : QString();
        if (k % 11 == 10)
            text += u'\n';
    }
    return text.toUtf8();
}

// Characters around the plain runs' edges, drawn at random, most of them left alone so that
// runs go on across several chunks: ASCII, two-byte and three-byte characters left alone and
// keys of each length (plain-runs.json), leads E0 and ED, four bytes, a character the
// normalization changes, a pair and a three-character key, and a character inside a key alone;
// phrases' first characters (卯, x) alone and in their keys.
QByteArray plainRunCorners(qsizetype bytes)
{
    const QStringList alone = {"子", "中", "寅",     "辰",     " ",  "x",      "y",
                               "卯", "\n", "\u00A0", "\u00B7", "，", "\uFFFD", "\uEFFF"};
    const QStringList others = {"丑", "丑寅",       "卯辰巳",     "卯辰",      "s",      "xy",
                                "é",  "\u0800",     "\u0801",     "\uD000",    "\uD001", "午",
                                "丙", "\U00020000", "\U00020001", "\U0001F600"};
    QRandomGenerator random(25);
    QString text;
    while (text.size() * 3 < bytes) {
        const bool other = random.bounded(40) == 0;
        const QStringList &from = other ? others : alone;
        text += from[random.bounded(int(from.size()))];
    }
    return text.toUtf8();
}

// Lines of a lattice's corners, where its reading and longest match's part or may part, each
// with other neighbours, some run together: phrases it declines (此系, 天后), phrases a word
// spans the ends of (因此系统), later stages' keys across its places (內存) and across the ends
// of a zone the lane must widen (脱机 and 递归 for s2twp+: keys that are in no word), a stretch
// of words long enough for the lattice to cut by force, and private-use characters, one of which
// the lane takes to splice its two outputs with.
QByteArray latticeCorners(qsizetype bytes)
{
    const QStringList pieces = {"此系统",
                                "因此系统",
                                "3天后过期",
                                "开头发现",
                                "是只能",
                                "相冲突",
                                "对表格",
                                "头发干燥",
                                "内存銷燬",
                                "後台程序",
                                "分布式系统",
                                "了解",
                                "\uE000",
                                "\uE001",
                                "要触发脱机更新须先通过身份核对",
                                "递归列出软件包依赖",
                                QStringLiteral("发") + QStringLiteral("头发").repeated(150)};
    return cornerLines(pieces, bytes);
}

// The configurations the sequence table runs: the standard ones of both directions and of a
// region, values of 8 bytes and more, and those with plain runs.
QList<QPair<QString, Converter>> sequenceConfigurations()
{
    return {{"s2t", embedded("s2t")},       {"t2s", embedded("t2s")},
            {"s2tw", embedded("s2tw")},     {"s2twp", embedded("s2twp")},
            {"tw2sp", embedded("tw2sp")},   {"s2tw+", embedded("s2tw+")},
            {"s2twp+", embedded("s2twp+")}, {"long values", fixtureConverter("long-values.json")},
            {"t2tw", embedded("t2tw")},     {"plain runs", fixtureConverter("plain-runs.json")}};
}

// The first character start at or after `at`.
qsizetype characterStart(const QByteArray &text, qsizetype at)
{
    while (at < text.size() && (uchar(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

} // namespace

class TestPhraseLanes : public QObject
{
    Q_OBJECT

private slots:
    // Every test once for each kernel.
    void initTestCase_data() { kerneltesting::addKernelRows(); }
    void init() { m_kernels.use(); }
    void cleanup() { m_kernels.release(); }

    // Every embedded configuration, and fixtures whose pairs and values the lanes handle apart:
    // whole, and in blocks of a stream's size and of an odd one.
    void lanesMatchTheWalk_data()
    {
        QTest::addColumn<Converter>("lane");
        QTest::addColumn<QByteArray>("text");
        const QByteArray text = prose(150000);
        const auto add = [&](const QByteArray &row, const Converter &converter) {
            QTest::newRow(row.constData()) << converter << text;
        };
        for (const EmbeddedConfiguration &configuration : embeddedConfigurations())
            addLaneRows(configuration.name, embeddedConverter(configuration.name, {}), add);
        for (const char *file : {"long-values.json", "lane-pairs.json", "values.json"})
            addLaneRows(QString::fromLatin1(file), fixtureConverter(file), add);
        const QByteArray compatibility = proseWithCompatibilityForms(100000);
        for (const char *name : {"tw2s", "tw2sp", "hk2s", "s2twp", "s2tw+", "s2twp+"}) {
            QTest::addRow("%s with compatibility forms", name)
                << Converter(embedded(name)) << compatibility;
        }
        QByteArray corners;
        for (int k = 0; corners.size() < 70000; ++k)
            corners += QStringLiteral("後ノ計程車軟體電腦，後來ノ後%1軟體\n")
                           .arg(QString(k % 5, u' '))
                           .toUtf8();
        addLaneRows("chain-lane.json", fixtureConverter("chain-lane.json"),
                    [&](const QByteArray &row, const Converter &converter) {
                        QTest::newRow(row.constData()) << converter << corners;
                    });
        const QList<QPair<const char *, QStringList>> fusedFixtures = {
            {"fused-chain.json",
             {"子寅卯辰", "子寅卯午", "丑寅卯", "孑寅", "卯卯", "午子寅", "子未申", "子寅卯未",
              "寅卯辰", "卯辰"}},
            {"fused-reverse.json",
             {"甲乙", "子丑辰", "午子丑", "埠未", "藉埠", "丙丁戊", "己庚", "辛壬酉", "辛壬",
              "為甲乙", "酉戌", "子丑", "埠", "子丑乾坤", "乾坤"}},
            {"fused-reverse-normalized.json",
             {"子丑晨", "子丑辰", "甲卯晨", "甲卯辰", "晨", "子丑", "子丑戌晨", "子丑戌辰"}},
            {"fused-reverse-hidden.json", {"丙乙", "丙丁乙", "甲乙", "丙", "乙丙乙"}},
            {"fused-reverse-policy.json", {"丙丁", "丙丁丁", "戊丙丁", "丙", "庚丁"}},
        };
        for (const auto &[file, pieces] : fusedFixtures) {
            const QByteArray lines = cornerLines(pieces, 70000);
            addLaneRows(QString::fromLatin1(file), fixtureConverter(file),
                        [&](const QByteArray &row, const Converter &converter) {
                            QTest::newRow(row.constData()) << converter << lines;
                        });
        }
        const QByteArray plainCorners = plainRunCorners(150000);
        addLaneRows("plain-runs.json", fixtureConverter("plain-runs.json"),
                    [&](const QByteArray &row, const Converter &converter) {
                        QTest::newRow(row.constData()) << converter << plainCorners;
                    });
        QTest::newRow("t2tw over the plain runs' corners") << embedded("t2tw") << plainCorners;
        // A lattice's plain reading: its phrases alone as a segmentation; and its corners, with
        // and without the private-use characters (the lane's splice runs only without).
        const QByteArray latticeText = latticeCorners(90000);
        const QByteArray cornersWithoutPrivateUse =
            QString::fromUtf8(latticeText).remove(u'\uE000').remove(u'\uE001').toUtf8();
        for (const char *name : {"s2tw+", "s2twp+"}) {
            const Converter converter = embedded(name);
            QTest::addRow("%s over its phrases' keys", name)
                << converter << keysText(*converter->pipeline().latticePhrases, 30000);
            QTest::addRow("%s over its corners", name) << converter << latticeText;
            QTest::addRow("%s over its corners, no private use", name)
                << converter << cornersWithoutPrivateUse;
        }
        // Words that overlap everywhere, so that the lattice cuts its reading by force after
        // 256 characters, where a later stage's key may span the cut.
        QString overlapping;
        for (int k = 0; overlapping.size() * 3 < 70000; ++k)
            overlapping += QString(k % 3, u'丁') + QStringLiteral("甲乙").repeated(130 + k % 7) +
                           (k % 2 ? QStringLiteral(" 丙丙乙 ") : QStringLiteral("，"));
        addLaneRows("lattice-chain.json", fixtureConverter("lattice-chain.json"),
                    [&](const QByteArray &row, const Converter &converter) {
                        QTest::newRow(row.constData()) << converter << overlapping.toUtf8();
                    });
        // A phrase of three characters whose first two are no phrase, which the lattice reads
        // otherwise (子丑 寅卯): the search must find it from its first three characters.
        QString longPhrase;
        const QStringList longPhrasePieces = {QStringLiteral("子丑寅卯"), QStringLiteral("子丑寅"),
                                              QStringLiteral("，"),       QStringLiteral(" 丑寅卯"),
                                              QStringLiteral("子丑"),     QStringLiteral("\n")};
        for (int k = 0; longPhrase.size() * 3 < 9000; ++k)
            longPhrase += longPhrasePieces[k % longPhrasePieces.size()];
        addLaneRows("lattice-long-phrase.json", fixtureConverter("lattice-long-phrase.json"),
                    [&](const QByteArray &row, const Converter &converter) {
                        QTest::newRow(row.constData()) << converter << longPhrase.toUtf8();
                    });
        // A lattice's keys are its words: the phrases among them, and words holding phrases.
        for (const char *name :
             {"s2tw", "s2twp", "s2hk", "tw2s", "tw2sp", "hk2sp", "s2tw+", "s2twp+"}) {
            const Converter converter = embedded(name);
            const QByteArray keys = keysText(converter, 30000);
            QTest::addRow("%s over its segmentation's keys", name) << converter << keys;
            if (converter->pipeline().fusedChain)
                QTest::addRow("%s over its segmentation's keys, chain lane", name)
                    << converter->withLane(PhraseLane::Chain) << keys;
        }
    }

    void lanesMatchTheWalk()
    {
        QFETCH(Converter, lane);
        QFETCH(QByteArray, text);
        const Converter walk = lane->withLane(PhraseLane::Walk);
        const Result expected = whole(*walk, text);
        QCOMPARE(expected.invalidAt, -1);
        QCOMPARE(whole(*lane, text), expected);
        for (const qsizetype block : {qsizetype(65536), qsizetype(4097)})
            QCOMPARE(inBlocks(*lane, text, block), expected);
    }

    // The chains fold into one table, so that their fused lane is what runs (and what the rows
    // above hold against the walk); a lattice's plain reading too (its lane takes it where the
    // lattice reads alike); chains whose first stage's phrases the table could not choose as that
    // stage does take the chain lane.
    void chainsAreFused_data()
    {
        QTest::addColumn<Converter>("converter");
        QTest::addColumn<bool>("fused");
        for (const char *name : {"s2tw", "s2twp", "s2hk", "s2hkp", "tw2s", "tw2sp", "hk2s", "hk2sp",
                                 "s2tw+", "s2twp+"})
            QTest::newRow(name) << embedded(name) << true;
        for (const char *file :
             {"fused-chain.json", "fused-reverse.json", "fused-reverse-normalized.json"})
            QTest::newRow(file) << fixtureConverter(file) << true;
        for (const char *file : {"fused-reverse-hidden.json", "fused-reverse-policy.json"})
            QTest::newRow(file) << fixtureConverter(file) << false;
    }

    void chainsAreFused()
    {
        QFETCH(Converter, converter);
        QFETCH(bool, fused);
        QCOMPARE(converter->pipeline().fusedChain.has_value(), fused);
        QCOMPARE(converter->lane(), PhraseLane::Fused);
    }

    // Runs of characters left alone are copied at once where the table has few others (the
    // rows above hold them against the walk): not where they would end at once, nor where the
    // lane is asked to take every character in its steps.
    void plainRunsWhereTheyPay_data()
    {
        QTest::addColumn<Converter>("converter");
        QTest::addColumn<bool>("runs");
        for (const char *name : {"t2tw", "t2hk", "hk2t"})
            QTest::newRow(name) << embedded(name) << true;
        QTest::newRow("plain-runs.json") << fixtureConverter("plain-runs.json") << true;
        QTest::newRow("t2tw, steps") << embedded("t2tw")->withLane(PhraseLane::FusedSteps) << false;
        for (const char *name : {"s2t", "t2s", "tw2t", "jp2t"})
            QTest::newRow(name) << embedded(name) << false;
    }

    void plainRunsWhereTheyPay()
    {
        QFETCH(Converter, converter);
        QFETCH(bool, runs);
        QCOMPARE(converter->plainRuns(), runs);
    }

    // One other sequence in long text: invalid ones are found where they start, with all before
    // them converted; odd and long-valued ones convert as the walk converts them. At the text's
    // start, in the middle of a lane's run, around the place where the lanes stop reading ahead,
    // around 64 KiB (a stream's block) and 256 KiB (a call's piece).
    void oneOtherSequenceInLongText_data()
    {
        QTest::addColumn<Converter>("converter");
        QTest::addColumn<QByteArray>("sequence");
        QTest::addColumn<bool>("valid");
        const QList<QPair<const char *, QPair<QByteArray, bool>>> sequences = {
            {"lone continuation", {"\x80", false}},
            {"three bytes cut short", {"\xE6\xB1", false}},
            {"encoded surrogate", {"\xED\xA0\x80", false}},
            {"last encoded surrogate", {"\xED\xBF\xBF", false}},
            {"overlong three bytes", {"\xE0\x80\x80", false}},
            {"overlong two bytes", {"\xC0\xAF", false}},
            {"above U+10FFFF", {"\xF4\x90\x80\x80", false}},
            {"four bytes cut short", {"\xF0\x9F\x98", false}},
            {"byte FF", {"\xFF", false}},
            {"two bytes", {"\xC3\xA9", true}},
            {"lead E0", {"\xE0\xA0\x80", true}},
            {"lead ED", {"\xED\x9F\xBF", true}},
            {"four bytes", {"\xF0\x9F\x98\x80", true}},
            {"byte order mark", {"\xEF\xBB\xBF", true}},
            {"pair of an 8-byte value", {QStringLiteral("头发").toUtf8(), true}},
            {"pair of a 7-byte value", {QStringLiteral("天下").toUtf8(), true}},
            {"pair of a long value", {QStringLiteral("中国").toUtf8(), true}},
            // What the chain lane leaves to the walks: an IDS, characters the normalization
            // changes, and a key of a later stage across characters between keys.
            {"ideographic description", {QStringLiteral("⿰氵发头").toUtf8(), true}},
            {"compatibility ideograph", {QStringLiteral("\uF900头发").toUtf8(), true}},
            {"compatibility supplement", {QStringLiteral("发\U0002F800").toUtf8(), true}},
            {"an IDS, then a compatibility ideograph",
             {QStringLiteral("⿰氵一二\uF900").toUtf8(), true}},
            {"a later stage's phrase", {QStringLiteral("鼠标软件内存").toUtf8(), true}},
            // Where a later stage's phrase would run into a segmentation key: the segment ends
            // first (打开 of 已经打开了, whose 开了 is a key).
            {"a later stage's phrase cut by a key",
             {QStringLiteral("已经打开了两个伪文件系统").toUtf8(), true}},
        };
        for (const auto &[configuration, converter] : sequenceConfigurations()) {
            for (const auto &[name, sequence] : sequences)
                QTest::addRow("%s, %s", qPrintable(configuration), name)
                    << converter << sequence.first << sequence.second;
        }
    }

    void oneOtherSequenceInLongText()
    {
        QFETCH(Converter, converter);
        QFETCH(QByteArray, sequence);
        QFETCH(bool, valid);
        // What the lanes keep clear of a text's end: the longest key's four bytes a character,
        // and the reads of a step.
        const qsizetype lookahead =
            4 * qsizetype(converter->pipeline().chain.back().header().longestKeyCodePoints) + 16;
        const Converter walk = converter->withLane(PhraseLane::Walk);
        const Converter stage = converter->withLane(PhraseLane::Stage);

        const QByteArray shortText = prose(9000);
        const QByteArray blockText = prose(70000);
        const QByteArray longText = prose(270000);
        struct Place {
            const QByteArray *text;
            qsizetype at;
        };
        QList<Place> places;
        for (const qsizetype at : {0, 1, 7200})
            places.append({&shortText, at});
        for (qsizetype near = -3; near <= 3; ++near) {
            places.append({&shortText, shortText.size() - lookahead + near});
            places.append({&blockText, 65536 + near});
            places.append({&longText, 262144 + near});
        }
        places.append({&shortText, shortText.size()});

        for (const Place &place : places) {
            const qsizetype at = characterStart(*place.text, place.at);
            const QByteArray input = place.text->first(at) + sequence + place.text->sliced(at);
            const QByteArray where =
                "at " + QByteArray::number(at) + " of " + QByteArray::number(input.size());
            const Result expected = whole(*walk, input);
            QVERIFY2(expected.invalidAt == (valid ? -1 : at), where);
            QVERIFY2(isValidUtf8(input) == valid, where);
            for (const Converter &lane : {converter, stage}) {
                QVERIFY2(whole(*lane, input) == expected, where);
                QVERIFY2(inBlocks(*lane, input, 65536) == expected, where);
            }
        }
    }

    // A call over 256 KiB goes through in pieces cut at safe places: the same as the text offered
    // in a stream's blocks, and as the walk.
    void longCallMatchesBlocks_data()
    {
        QTest::addColumn<Converter>("converter");
        for (const auto &[configuration, converter] : sequenceConfigurations())
            QTest::newRow(qPrintable(configuration)) << converter;
    }

    void longCallMatchesBlocks()
    {
        QFETCH(Converter, converter);
        const QByteArray text = prose(3 * 262144 + 1000);
        const Result expected = whole(*converter->withLane(PhraseLane::Walk), text);
        QCOMPARE(expected.invalidAt, -1);
        QCOMPARE(whole(*converter, text), expected);
        QCOMPARE(inBlocks(*converter, text, 65536), expected);
    }

private:
    kerneltesting::KernelRows m_kernels;
};

QTEST_GUILESS_MAIN(TestPhraseLanes)
#include "tst_phrase_lanes.moc"

// A phrase conversion offered in pieces, as a stream converter offers it, equals the
// conversion of the whole however the text is cut, in both encodings, and so do its
// --ambiguities records; what a call reports besides its output (where pieces came from, the
// marked ambiguities, the first invalid byte).

#include "AmbiguityRecordWriter.h"
#include "ConfigurationLoader.h"
#include "EmbeddedConfigurations.h"
#include "KernelRows.h"
#include "PhraseTesting.h"

#include <QTest>

using namespace morvelle;
using namespace morvelle::phrase;
using namespace phrase_testing;

// The converter travels as a column of test data, which QTest stores by its meta-type. The macro
// specializes a Qt template, so it must stay at global scope, outside the namespaces.
Q_DECLARE_METATYPE(std::shared_ptr<const PhraseConverter>)

namespace
{

// The result shares ownership, so a call chained on the temporary keeps its converter alive to the
// end of the expression.
std::shared_ptr<const PhraseConverter> embedded(const char *name)
{
    return embeddedConverter(QString::fromLatin1(name), {});
}

// The --ambiguities records of the text offered in pieces ending at each of `cuts`.
QByteArray streamRecords(const std::shared_ptr<const PhraseConverter> &converter,
                         const QByteArray &text, const std::vector<qsizetype> &cuts)
{
    AmbiguityRecordWriter writer(converter);
    return convertInPieces(text, cuts, [&](const QByteArray &held, bool atEnd, QByteArray &out) {
        return writer.write(held, atEnd, out).consumed;
    });
}

void addCutRows()
{
    QTest::addColumn<std::shared_ptr<const PhraseConverter>>("converter");
    QTest::addColumn<QString>("text");
    // Phrases, ASCII that begins keys (SQL注入, PN结), punctuation to cut at.
    const QString prose = QStringLiteral("我的头发很长。鼠标和软件在里面，干了干燥的衣服。"
                                         "SQL注入攻击和PN结\r\n香港的士，宇宙飞船");
    // Descriptions, supplementary characters, a variation selector, a compatibility ideograph,
    // a byte order mark, line breaks of every kind.
    const QString unusual =
        QStringLiteral("⿰发头发 ⿱⿰一二三发𠀀发\uFE00\uF900\r\n\uFEFF后\r面\n⿰");
    // Nothing in it begins no key: no quick place to cut.
    const QString dense = QStringLiteral("头发头发发展发干了干了头发发发");
    for (const char *name : {"s2t", "s2twp", "tw2sp", "s2tw+", "s2twp+"}) {
        QTest::addRow("%s prose", name) << embedded(name) << prose;
        QTest::addRow("%s unusual", name) << embedded(name) << unusual;
        QTest::addRow("%s dense", name) << embedded(name) << dense;
    }
    // Words that the lattice reads otherwise than longest match would, with nothing between
    // them to cut at.
    const QString words = QStringLiteral("此系统开头发现是只能相冲突对表格天后过期头发干燥");
    // Traditional characters in no word of the lattice but in keys of the chain's second stage
    // (內存 → 記憶體, 銷燬 → 銷毀): a place no word spans is no place to cut a run there.
    const QString traditional = QStringLiteral("此系统的內存銷燬了內存头发內存发展銷燬");
    // Words that always overlap, so that the reading is cut by force, here inside a phrase: a
    // stream must go on from a place no word spans, not from after the phrase before it.
    const QString forced = QStringLiteral("发") + QStringLiteral("头发").repeated(150);
    for (const char *name : {"s2tw+", "s2twp+"}) {
        QTest::addRow("%s lattice words", name) << embedded(name) << words;
        QTest::addRow("%s later keys across the lattice's places", name)
            << embedded(name) << traditional;
        QTest::addRow("%s a cut by force inside a phrase", name) << embedded(name) << forced;
    }
    const auto normalized = loadConfigurationFile(fixture(QStringLiteral("normalized.json")), {});
    QTest::newRow("normalization then longest keys") << normalized << QStringLiteral("xbcxbxaxab");
    const auto segmented = loadConfigurationFile(fixture(QStringLiteral("values.json")), {});
    QTest::newRow("segmentation and deletion") << segmented << QStringLiteral("头发发d头d发");
}

} // namespace

class TestPhraseStreaming : public QObject
{
    Q_OBJECT

private slots:
    // Every test once for each kernel.
    void initTestCase_data() { kerneltesting::addKernelRows(); }
    void init() { m_kernels.use(); }
    void cleanup() { m_kernels.release(); }

    void utf8CutAnywhere_data() { addCutRows(); }

    void utf8CutAnywhere()
    {
        QFETCH(std::shared_ptr<const PhraseConverter>, converter);
        QFETCH(QString, text);
        const QByteArray bytes = text.toUtf8();
        const QByteArray whole = convertUtf8(*converter, bytes);
        // The cuts at 0 and at the size leave all the text on one side. Those between also fall
        // inside characters: 发 has three bytes, so two cuts split it.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut)
            QCOMPARE(streamUtf8(*converter, bytes, {cut}), whole);
        // Now all the cuts at once: n bytes get n - 1 cuts and so n pieces of one byte. The phrase
        // 头发 arrives in six pieces and must still convert as a phrase.
        std::vector<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < bytes.size(); ++cut)
            everyByte.push_back(cut);
        QCOMPARE(streamUtf8(*converter, bytes, everyByte), whole);
    }

    // Which pieces are ambiguous, and so the records, come from the text alone too.
    void recordsCutAnywhere_data() { addCutRows(); }

    void recordsCutAnywhere()
    {
        QFETCH(std::shared_ptr<const PhraseConverter>, converter);
        QFETCH(QString, text);
        const QByteArray bytes = text.toUtf8();
        const QByteArray whole = streamRecords(converter, bytes, {});
        // Not at the end: that cut would end the stream twice, with two end records.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut)
            QCOMPARE(streamRecords(converter, bytes, {cut}), whole);
        std::vector<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < bytes.size(); ++cut)
            everyByte.push_back(cut);
        QCOMPARE(streamRecords(converter, bytes, everyByte), whole);
    }

    void utf16CutAnywhere_data() { addCutRows(); }

    void utf16CutAnywhere()
    {
        QFETCH(std::shared_ptr<const PhraseConverter>, converter);
        QFETCH(QString, text);
        const QString whole = convertUtf16(*converter, text);
        // The two encodings have to agree on the whole text first; otherwise the cuts below would
        // be measured against a result that UTF-8 does not share.
        QCOMPARE(whole.toUtf8(), convertUtf8(*converter, text.toUtf8()));
        // Cuts are counted in UTF-16 units here, so one of them falls between the two surrogates
        // of 𠀀 in the unusual text.
        for (qsizetype cut = 0; cut <= text.size(); ++cut)
            QCOMPARE(streamUtf16(*converter, text, {cut}), whole);
    }

    // Unpaired surrogates go through as characters of their own.
    void utf16KeepsUnpairedSurrogates()
    {
        // The order keeps each surrogate unpaired: 0xD800 is followed by 发, and 0xDC00 stands
        // before 0xD83D. With those last two exchanged they would form a valid pair.
        const QString text = QStringLiteral("发") + QChar(0xD800) + QStringLiteral("发") +
                             QChar(0xDC00) + QChar(0xD83D);
        const QString expected = QStringLiteral("發") + QChar(0xD800) + QStringLiteral("發") +
                                 QChar(0xDC00) + QChar(0xD83D);
        QCOMPARE(convertUtf16(*embedded("s2t"), text), expected);
        // Four cuts in five units make pieces of one unit. A high surrogate that ends a piece
        // cannot be called unpaired until the next unit or the end of the text is known.
        QCOMPARE(streamUtf16(*embedded("s2t"), text, {1, 2, 3, 4}), expected);
    }

    // With no quick place to cut, the converter still stops short of the end only by what the
    // longest key could still reach: inside a long run of the lattice's words too.
    void progressesWithoutQuickCuts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("converted");
        QTest::newRow("longest match")
            << QStringLiteral("s2twp") << QStringLiteral("头发") << QStringLiteral("頭髮");
        QTest::newRow("lattice, phrases")
            << QStringLiteral("s2twp+") << QStringLiteral("头发") << QStringLiteral("頭髮");
        QTest::newRow("lattice, a later key in the run")
            << QStringLiteral("s2twp+") << QStringLiteral("內存") << QStringLiteral("記憶體");
    }

    void progressesWithoutQuickCuts()
    {
        QFETCH(QString, name);
        QFETCH(QString, word);
        QFETCH(QString, converted);
        const QByteArray dense = word.repeated(20000).toUtf8();
        QByteArray out;
        const ConversionStep step = embeddedConverter(name, {})->convertUtf8(dense, false, out);
        QVERIFY2(step.consumed > dense.size() - 200, qPrintable(QString::number(step.consumed)));
        const qsizetype wordBytes = word.toUtf8().size();
        QCOMPARE(step.consumed % wordBytes, qsizetype(0));
        QCOMPARE(out, converted.repeated(int(step.consumed / wordBytes)).toUtf8());
    }

    void reportsInvalidUtf8_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<qsizetype>("invalidAt");
        QTest::addColumn<QByteArray>("converted");
        // 头发 fills bytes 0 to 5, which puts the bad byte at 6. What follows it is not converted.
        QTest::newRow("a stray byte")
            << QByteArray("头发\xff很长") << false << qsizetype(6) << QByteArray("頭髮");
        // Although more input may come, 头 is not held back for a longer key: no key can reach
        // across an invalid byte.
        QTest::newRow("a phrase cut by it, converted as it is")
            << QByteArray("头\xff发") << false << qsizetype(3) << QByteArray("頭");
        // These three bytes would decode to U+D800, which UTF-8 does not allow. The position
        // reported is that of the first of them.
        QTest::newRow("an encoded surrogate")
            << QByteArray("发\xed\xa0\x80") << true << qsizetype(3) << QByteArray("發");
        // Two bytes of a three-byte character are invalid once the input has ended; the next row
        // has the same two bytes with more to come, and there they are no error.
        QTest::newRow("cut off at the end")
            << QByteArray("发\xe5\x8f") << true << qsizetype(3) << QByteArray("發");
        // An invalidAt of -1 means that nothing is invalid. The output stops at 發, so 。 waits for
        // the next call along with the incomplete character.
        QTest::newRow("cut off, more to come")
            << QByteArray("发。\xe5\x8f") << false << qsizetype(-1) << QByteArray("發");
    }

    void reportsInvalidUtf8()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, atEnd);
        QFETCH(qsizetype, invalidAt);
        QFETCH(QByteArray, converted);
        for (const char *name : {"s2t", "s2twp"}) {
            QByteArray out;
            const ConversionStep step = embedded(name)->convertUtf8(input, atEnd, out);
            QCOMPARE(step.invalidAt, invalidAt);
            // On an error the consumed count must lead exactly to the bad byte, so that a caller
            // can go on from there. Without one, -1 is no count to compare with.
            if (invalidAt >= 0)
                QCOMPARE(step.consumed, invalidAt);
            QCOMPARE(out, converted);
        }
    }

    // A piece of output comes from a piece of input: a phrase is one piece.
    void listsSources()
    {
        ConversionDetails details;
        details.wantSources = true;
        QByteArray out;
        embedded("s2t")->convertUtf8("头发很长", true, out, &details);
        // Pairs of input and output offsets in bytes. 头发 is one piece at 0, so the next begins at
        // 6 and not at 3; the offsets match because these characters take three bytes on both
        // sides.
        const std::vector<std::pair<qsizetype, qsizetype>> expected = {{0, 0}, {6, 6}, {9, 9}};
        std::vector<std::pair<qsizetype, qsizetype>> sources;
        for (const SourcePiece &piece : details.sources)
            sources.emplace_back(piece.inputOffset, piece.outputOffset);
        QCOMPARE(sources, expected);

        // The same record serves the second call, so the pieces of the first are removed before
        // the new ones are counted.
        details.sources.clear();
        QString units;
        embedded("s2twp")->convertUtf16(QStringLiteral("鼠标\uF900"), true, units, &details);
        QCOMPARE(units, QStringLiteral("滑鼠豈"));
        QCOMPARE(details.sources.size(), std::size_t(2));
        // Offsets are in UTF-16 units this time: 鼠标 and 滑鼠 both take two, so the piece for U+F900
        // begins at 2 on both sides, even though normalization replaces that character.
        QCOMPARE(details.sources[1].inputOffset, qsizetype(2));
        QCOMPARE(details.sources[1].outputOffset, qsizetype(2));
    }

    void marksAmbiguities_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<qsizetype>("offset");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QStringList>("candidates");
        QTest::newRow("发 alone") << QStringLiteral("发") << qsizetype(0) << qsizetype(1)
                                  << QStringList{"發", "髮"};
        // An offset of -1 stands for no mark expected. The phrase settles which 发 is meant.
        QTest::newRow("头发 is no ambiguity")
            << QStringLiteral("头发") << qsizetype(-1) << qsizetype(0) << QStringList{};
        QTest::newRow("after a phrase") << QStringLiteral("头发干了") << qsizetype(2)
                                        << qsizetype(2) << QStringList{"幹了", "乾了"};
    }

    void marksAmbiguities()
    {
        QFETCH(QString, input);
        QFETCH(qsizetype, offset);
        QFETCH(qsizetype, length);
        QFETCH(QStringList, candidates);
        ConversionDetails details;
        details.wantMarks = true;
        QString out;
        embedded("s2t")->convertUtf16(input, true, out, &details);
        // Rows without a mark end here, since their candidate list is empty and front() below
        // needs an entry.
        if (offset < 0) {
            QVERIFY(details.marks.empty());
            return;
        }
        QCOMPARE(details.marks.size(), std::size_t(1));
        QCOMPARE(details.marks[0].offset, offset);
        QCOMPARE(details.marks[0].length, length);
        QCOMPARE(details.marks[0].candidates, candidates);
        // A mark points into the output, and its first candidate is the text that was written
        // there.
        QCOMPARE(out.mid(offset, length), candidates.front());

        details.marks.clear();
        QByteArray bytes;
        embedded("s2t")->convertUtf8(input.toUtf8(), true, bytes, &details);
        // In UTF-8 the offset counts bytes of output: for 头发干了 the mark after 頭髮 moves from unit 2
        // to byte 6.
        QCOMPARE(details.marks[0].offset, out.left(offset).toUtf8().size());
        QCOMPARE(details.marks[0].candidates, candidates);
    }

private:
    kerneltesting::KernelRows m_kernels;
};

QTEST_GUILESS_MAIN(TestPhraseStreaming)
#include "tst_phrase_streaming.moc"

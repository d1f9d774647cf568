// The --ambiguities records: as the reference writes them (pinned here), escapes included, its
// windows near each MiB of input included, and the same however the input is cut into blocks.

#include "AmbiguityRecordWriter.h"
#include "EmbeddedConfigurations.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace morvelle;
using namespace morvelle::phrase;

namespace
{

// Feeds the writer as a stream would: what it did not consume stays in `held` and is offered again
// with the next block. With blocks of 1 byte, the three bytes of 发 come together over three
// rounds.
QByteArray records(const QByteArray &input, qsizetype block)
{
    AmbiguityRecordWriter writer(embeddedConverter(QStringLiteral("s2t"), {}));
    QByteArray out;
    QByteArray held;
    // The test for 0 gives empty input its one round, with atEnd true, without which the closing
    // "end" record would not be written.
    for (qsizetype at = 0; at < input.size() || at == 0; at += block) {
        held += input.mid(at, block);
        const bool atEnd = at + block >= input.size();
        held.remove(0, writer.write(held, atEnd, out).consumed);
        if (atEnd)
            break;
    }
    return out;
}

// 'a' throughout `size` bytes, with `inserts` written over it at their offsets.
QByteArray filler(qsizetype size, const QList<QPair<qsizetype, QByteArray>> &inserts)
{
    QByteArray text(size, 'a');
    for (const auto &[at, insert] : inserts)
        text.replace(at, insert.size(), insert);
    return text;
}

// The records in short: "def:SOURCE", "amb:TEXT:S", "lit:N" for N bytes of 'a' (else the text
// without its a's and its length), the end record as it is.
QStringList summary(const QByteArray &records)
{
    QStringList lines;
    for (const QByteArray &line : records.trimmed().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.contains(u"lit")) {
            const QByteArray text = record.value(u"lit").toString().toUtf8();
            QByteArray rest = text;
            rest.replace('a', QByteArray());
            lines << (rest.isEmpty() ? QStringLiteral("lit:%1").arg(text.size())
                                     : QStringLiteral("lit:%1:%2")
                                           .arg(QString::fromUtf8(rest))
                                           .arg(text.size()));
        } else if (record.contains(u"def")) {
            lines << QStringLiteral("def:") + record.value(u"def").toString();
        } else if (record.contains(u"amb")) {
            const QJsonObject amb = record.value(u"amb").toObject();
            lines << QStringLiteral("amb:%1:%2")
                         .arg(amb.value(u"t").toString())
                         .arg(amb.value(u"s").toInt());
        } else {
            lines << QString::fromUtf8(line);
        }
    }
    return lines;
}

// The text the records carry, lit and amb alike.
QByteArray textOf(const QByteArray &records)
{
    QByteArray text;
    for (const QByteArray &line : records.trimmed().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.contains(u"lit"))
            text += record.value(u"lit").toString().toUtf8();
        else if (record.contains(u"amb"))
            text += record.value(u"amb").toObject().value(u"t").toString().toUtf8();
    }
    return text;
}

constexpr qsizetype kMiB = 1024 * 1024;

QByteArray lines(std::initializer_list<const char *> records)
{
    QByteArray joined;
    for (const char *record : records)
        joined.append(record).append('\n');
    return joined;
}

} // namespace

class TestPhraseAmbiguityRecords : public QObject
{
    Q_OBJECT

private slots:
    void writesTheReferenceRecords_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("sources, literals, escapes")
            << QByteArray("发\"\\\t\x01\x1f\r\n头发干了，干")
            << lines({"{\"def\":\"发\"}", "{\"def\":\"干了\"}", "{\"def\":\"干\"}",
                      "{\"amb\":{\"t\":\"發\",\"s\":0}}",
                      "{\"lit\":\"\\\"\\\\\\t\\u0001\\u001F\\r\\n頭髮\"}",
                      "{\"amb\":{\"t\":\"幹了\",\"s\":1}}", "{\"lit\":\"，\"}",
                      "{\"amb\":{\"t\":\"幹\",\"s\":2}}",
                      "{\"end\":{\"output_bytes\":28,\"ambiguities\":3,\"sources\":3}}"});
        QTest::newRow("a source seen again")
            << QByteArray("发，发")
            << lines({"{\"def\":\"发\"}", "{\"amb\":{\"t\":\"發\",\"s\":0}}", "{\"lit\":\"，\"}",
                      "{\"amb\":{\"t\":\"發\",\"s\":0}}",
                      "{\"end\":{\"output_bytes\":9,\"ambiguities\":2,\"sources\":1}}"});
        // A NUL must not walk into an empty slot of the trie as if it were a child.
        QTest::newRow("NULs after a character with phrases")
            << QByteArray("\xE5\x92\xA8\0\0x", 6) // 咨
            << lines({"{\"def\":\"咨\"}", "{\"amb\":{\"t\":\"諮\",\"s\":0}}",
                      "{\"lit\":\"\\u0000\\u0000x\"}",
                      "{\"end\":{\"output_bytes\":6,\"ambiguities\":1,\"sources\":1}}"});
        QTest::newRow("nothing ambiguous")
            << QByteArray("头发\n")
            << lines({"{\"lit\":\"頭髮\\n\"}",
                      "{\"end\":{\"output_bytes\":7,\"ambiguities\":0,\"sources\":0}}"});
        QTest::newRow("no input")
            << QByteArray()
            << lines({"{\"end\":{\"output_bytes\":0,\"ambiguities\":0,\"sources\":0}}"});
    }

    void writesTheReferenceRecords()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // The whole input in one block first, with a step of at least 1 for the empty row, then
        // cuts within characters. The records must not differ.
        QCOMPARE(records(input, std::max<qsizetype>(1, input.size())), expected);
        for (const qsizetype block : {1, 2, 5})
            QCOMPARE(records(input, block), expected);
    }

    // Where the reference's windows end (pinned from it): after each whole MiB read, 16
    // characters before the read's end; its sources are defined per window, so a source first
    // seen in the next window shows where a window ends.
    void windowsEndWhereTheReferenceEndsThem_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("expected");
        const auto end = [](qsizetype bytes, int ambiguities) {
            return QStringLiteral(
                       "{\"end\":{\"output_bytes\":%1,\"ambiguities\":%2,\"sources\":%2}}")
                .arg(bytes)
                .arg(ambiguities);
        };
        QTest::newRow("one byte short of a MiB: one window")
            << filler(kMiB - 1, {{kMiB - 1 - 3 - 15, "干"}})
            << QStringList{"def:干", "lit:1048557", "amb:幹:0", "lit:15", end(kMiB - 1, 1)};
        QTest::newRow("a MiB: its last 16 characters apart")
            << filler(kMiB, {{kMiB - 3 - 15, "干"}})
            << QStringList{"lit:1048558", "def:干", "amb:幹:0", "lit:15", end(kMiB, 1)};
        QTest::newRow("three MiB and a little")
            << filler(3 * kMiB + 5, {{0, "发"},
                                     {kMiB - 3 - 15, "干"},
                                     {2 * kMiB - 3 - 15, "台"},
                                     {3 * kMiB - 3 - 15, "面"}})
            << QStringList{
                   "def:发",      "amb:發:0", "lit:1048555",       "def:干",      "amb:幹:1",
                   "lit:1048573", "def:台",   "amb:臺:2",          "lit:1048573", "def:面",
                   "amb:面:3",    "lit:20",   end(3 * kMiB + 5, 4)};
        // The reference converts 头 and 发 apart here (頭, then 发 ambiguous as 發): a phrase
        // across a window's end stays whole, as converting the whole text gives it.
        QTest::newRow("a phrase across a window's end")
            << filler(kMiB, {{kMiB - 6 - 15, "头发"}})
            << QStringList{"lit:頭髮:1048561", "lit:15", end(kMiB, 0)};
    }

    void windowsEndWhereTheReferenceEndsThem()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, expected);
        QCOMPARE(summary(records(input, input.size())), expected);
        QCOMPARE(summary(records(input, 65536)), expected);
    }

    // The same records whatever the blocks, and the text they carry is the whole text's
    // conversion.
    void recordsDependOnTheTextAlone()
    {
        QByteArray input;
        for (int k = 0; input.size() < 2 * kMiB + 300000; ++k)
            input += "头发干燥，这里吃面。台风发表了意见 " + QByteArray::number(k) +
                     (k % 7 == 0 ? "\n" : "");
        const QByteArray whole = records(input, input.size());
        for (const qsizetype block : {4093, 65536, 1 << 20, 3 << 19})
            QCOMPARE(records(input, block), whole);
        QByteArray converted;
        embeddedConverter(QStringLiteral("s2t"), {})->convertUtf8(input, true, converted);
        QCOMPARE(textOf(whole), converted);
        QVERIFY(summary(whole).size() > 3);
    }

    void stopsAtInvalidInputWithoutAnEnd()
    {
        AmbiguityRecordWriter writer(embeddedConverter(QStringLiteral("s2t"), {}));
        QByteArray out;
        const ConversionStep step = writer.write("发\xff", true, out);
        // 发 takes bytes 0 to 2, and FF, which cannot occur in UTF-8, is at 3. The records for the
        // text before it are still written.
        QCOMPARE(step.invalidAt, qsizetype(3));
        QCOMPARE(out, QByteArray("{\"def\":\"发\"}\n{\"amb\":{\"t\":\"發\",\"s\":0}}\n"));
    }
};

QTEST_GUILESS_MAIN(TestPhraseAmbiguityRecords)
#include "tst_phrase_ambiguity_records.moc"

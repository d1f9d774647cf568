// The --ambiguities records: as the reference writes them (pinned here), escapes included, and
// the same however the input is cut into blocks.

#include "AmbiguityRecordWriter.h"
#include "EmbeddedConfigurations.h"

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
        // Sources are numbered in the order they first appear, and their "def" records come before
        // the rest. The 28 output bytes are counted before escaping: 3 for 發, 7 for the ASCII
        // characters, 6 for 頭髮, 6 for 幹了, 3 for the comma and 3 for 幹.
        QTest::newRow("sources, literals, escapes")
            << QByteArray("发\"\\\t\x01\x1f\r\n头发干了，干")
            << lines({"{\"def\":\"发\"}", "{\"def\":\"干了\"}", "{\"def\":\"干\"}",
                      "{\"amb\":{\"t\":\"發\",\"s\":0}}",
                      "{\"lit\":\"\\\"\\\\\\t\\u0001\\u001F\\r\\n頭髮\"}",
                      "{\"amb\":{\"t\":\"幹了\",\"s\":1}}", "{\"lit\":\"，\"}",
                      "{\"amb\":{\"t\":\"幹\",\"s\":2}}",
                      "{\"end\":{\"output_bytes\":28,\"ambiguities\":3,\"sources\":3}}"});
        // The second 发 refers back to source 0 and gets no new "def", hence two ambiguities but
        // one source.
        QTest::newRow("a source seen again")
            << QByteArray("发，发")
            << lines({"{\"def\":\"发\"}", "{\"amb\":{\"t\":\"發\",\"s\":0}}", "{\"lit\":\"，\"}",
                      "{\"amb\":{\"t\":\"發\",\"s\":0}}",
                      "{\"end\":{\"output_bytes\":9,\"ambiguities\":2,\"sources\":1}}"});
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

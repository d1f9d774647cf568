// UTF-16 and UTF-32 streams of a stated byte order, which are read as UTF-8 straight (and handed
// to the way through Qt's UTF-16 at a unit UTF-8 cannot hold): the same bytes, the same error at
// the same offset, as that way through UTF-16 alone gives, in one go and in blocks, under each
// kernel.

#include "EmbeddedConfigurations.h"
#include "KernelRows.h"
#include "StreamTestSupport.h"
#include "UnitBytes.h"
#include "Utf16WorkingPath.h"

#include <QTest>

using namespace morvelle;
using namespace morvelle::streamtest;

namespace
{

using Converter = std::shared_ptr<const TextConverter>;

using unitbytes::unitsOf;

// Units as they are, unpaired surrogates and values past U+10FFFF included.
QByteArray unitsIn(const std::vector<char32_t> &units, const QString &encoding)
{
    return unitbytes::bytesOf(units, Encoding::fromName(encoding));
}

// Takes the pieces in turn, so `lines` counts pieces: 120 gives each of the four 30 times, and
// only two of them end in a line break.
QString mixedText(int lines)
{
    // The third piece holds U+20000, which takes two units in UTF-16 and one in UTF-32.
    const QString pieces[] = {
        QStringLiteral("鼠标和软件在内存里，打印机的信息。\n"),
        QStringLiteral("头发发表了意见：干了这杯；台风来了！\r\n"),
        QStringLiteral("⿰氵发头发，𠀀发出来了 SQL注入\t"),
        QStringLiteral("香港的的士和巴士，冰箱里有雪糕和三文治。 "),
    };
    QString text;
    for (int k = 0; k < lines; ++k)
        text += pieces[k % std::size(pieces)];
    return text;
}

// Offers the input in blocks, the last one shorter if need be, then closes the stream with an
// empty call: 150 bytes in blocks of 64 go as 64, 64, 22 and nothing. `blockSize` must be above
// zero, or the loop would not advance.
Outcome throughPath(StreamPath &path, const QByteArray &input, qsizetype blockSize)
{
    return outcomeOf([&] {
        QByteArray out;
        for (qsizetype at = 0; at < input.size(); at += blockSize)
            path.convert(QByteArrayView(input).sliced(at, std::min(blockSize, input.size() - at)),
                         false, out);
        path.convert(QByteArrayView(), true, out);
        return out;
    });
}

} // namespace

class UnitStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { kerneltesting::addKernelRows(); }
    // Runs before each row and is paired with `cleanup`, so a row's kernel choice does not outlast
    // it.
    void init() { m_kernels.use(); }
    void cleanup() { m_kernels.release(); }

    // Each of the four inputs gets six edits times five outputs and one cut-off row, 31 in all, so
    // 124 rows for each kernel.
    void sameAsThroughUtf16_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QByteArray>("bytes");
        const QString text = mixedText(120);
        struct Case {
            const char *name;
            std::vector<char32_t> (*edit)(std::vector<char32_t>);
        };
        const Case cases[] = {
            {"plain", [](std::vector<char32_t> units) { return units; }},
            {"byte order mark first and in the middle",
             [](std::vector<char32_t> units) {
                 units.insert(units.begin() + qsizetype(units.size() / 2), 0xFEFF);
                 units.insert(units.begin(), 0xFEFF);
                 return units;
             }},
            {"unpaired high surrogate in the middle",
             [](std::vector<char32_t> units) {
                 // Even between the halves of a pair this leaves one high surrogate alone: in D840
                 // D800 DC00 the last two pair up.
                 units.insert(units.begin() + qsizetype(units.size() * 2 / 3), 0xD800);
                 return units;
             }},
            {"unpaired low surrogate first",
             [](std::vector<char32_t> units) {
                 units.insert(units.begin(), 0xDC00);
                 return units;
             }},
            {"unpaired high surrogate last",
             [](std::vector<char32_t> units) {
                 // In UTF-16 only the end of the stream shows that no low surrogate follows.
                 units.push_back(0xDBFF);
                 return units;
             }},
            {"value past U+10FFFF",
             [](std::vector<char32_t> units) {
                 // The second place is counted after the first insertion: with 300 units the
                 // values land at 100 and 150, so 0x110000 is met first.
                 units.insert(units.begin() + qsizetype(units.size() / 3), 0x110000);
                 units.insert(units.begin() + qsizetype(units.size() / 2), 0xFFFFFFFF);
                 return units;
             }},
        };
        for (const QString input : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
            const int width = Encoding::fromName(input).unitWidth();
            for (const Case &c : cases) {
                QByteArray bytes = unitsIn(c.edit(unitsOf(text, width)), input);
                for (const QString output : {"UTF-8", "UTF-16BE", "UTF-32LE", "GBK", "GB18030"})
                    QTest::addRow("%s to %s, %s", qPrintable(input), qPrintable(output), c.name)
                        << input << output << bytes;
            }
            // One byte more than whole units of two or four bytes, so the stream ends inside a
            // unit.
            QTest::addRow("%s, a unit cut off at the end", qPrintable(input))
                << input << input << unitsIn(unitsOf(text, width), input) + QByteArray("\x61");
        }
    }

    void sameAsThroughUtf16()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QByteArray, bytes);
        const Encoding in = Encoding::fromName(input);
        const Encoding out = Encoding::fromName(output);
        for (const char *name : {"s2t", "s2twp", "jf"}) {
            const Converter converter =
                QByteArray(name) == "jf" ? jf() : phrase::embeddedConverter(name, {});
            // A new path for each converter, since `throughPath` closes the one it is given.
            Utf16WorkingPath whole(converter, in, out);
            // One more than the size puts all the input in a single block and keeps the block size
            // above zero for empty input.
            const Outcome expected = throughPath(whole, bytes, bytes.size() + 1);
            QCOMPARE(oneShot(bytes, input, output, converter), expected);
            // Blocks of 3 end inside units: at bytes 3 and 9 for two-byte units, at 3, 6 and 9 for
            // four-byte ones. Blocks of 64 and 4096 end between units.
            for (const qsizetype blockSize : {3, 64, 4096})
                QCOMPARE(inBlocks(bytes, blockSize, input, output, converter), expected);
        }
    }

private:
    kerneltesting::KernelRows m_kernels;
};

QTEST_GUILESS_MAIN(UnitStreams)
#include "tst_phrase_unit_streams.moc"

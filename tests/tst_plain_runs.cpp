// The copy of runs of characters a conversion leaves alone (Utf8PlainRuns): what it takes and
// where it stops, a character at a time and with each wide kernel, on the same bytes at every
// offset of a chunk.

#include "Utf8PlainRuns.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

using namespace morvelle;

Q_DECLARE_METATYPE(morvelle::Kernels)

namespace
{

// Every character plain but a few: s, é, 丑, U+FFFD and the compatibility ideographs U+F900 to
// U+F90F (which crowd their block of 64); 卯 and x plain but before 辰 and y (the keys 卯辰 and
// xy); with the filters of the wide copy prepared, or not (then it looks every character up).
utf8::PlainCharacters fixturePlain(bool filters)
{
    utf8::PlainCharacters plain;
    for (char32_t codePoint = 0; codePoint < 0x10000; ++codePoint) {
        const bool other = codePoint == U's' || codePoint == 0xE9 || codePoint == 0x4E11 ||
                           codePoint == 0xFFFD || (codePoint >= 0xF900 && codePoint < 0xF910) ||
                           codePoint == 0x536F || codePoint == U'x';
        if (!other)
            plain.setPlain(codePoint);
    }
    plain.setPairPlain(0x536F);
    plain.addKeyPair(0x536F, 0x8FB0);
    plain.setPairPlain(U'x');
    plain.addKeyPair(U'x', U'y');
    if (filters)
        plain.prepareFilters();
    return plain;
}

const utf8::PlainCharacters &filtered()
{
    static const utf8::PlainCharacters plain = fixturePlain(true);
    return plain;
}

qsizetype copied(utf8::PlainRunCopy copy, const QByteArray &text, QByteArray &out,
                 const utf8::PlainCharacters &plain = filtered())
{
    out = QByteArray(text.size() + 64, '\0');
    return copy(reinterpret_cast<const uchar *>(text.constData()), text.size(),
                reinterpret_cast<uchar *>(out.data()), plain);
}

} // namespace

class TestPlainRuns : public QObject
{
    Q_OBJECT

private slots:
    // Where a run stops, a character at a time: before the first character that is not plain,
    // not valid, of four bytes or with a lead the run does not read (E0, ED), or not whole; before
    // a phrase's first character unless a plain character follows that goes on no key with it.
    void stopsBeforeOthers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("taken");
        const QByteArray run = QStringLiteral("中文 ab\u00A0·").toUtf8(); // all plain
        QTest::newRow("all plain") << run << int(run.size());
        QTest::newRow("ASCII not plain") << run + "s" + run << int(run.size());
        QTest::newRow("two bytes not plain") << run + "é" + run << int(run.size());
        QTest::newRow("three bytes not plain")
            << run + QStringLiteral("丑").toUtf8() << int(run.size());
        QTest::newRow("compatibility ideograph") << run + "\xEF\xA4\x85" << int(run.size());
        QTest::newRow("lead E0") << run + "\xE0\xA0\x80" << int(run.size());
        QTest::newRow("lead ED") << run + "\xED\x80\x80" << int(run.size());
        QTest::newRow("four bytes") << run + "\xF0\x9F\x98\x80" << int(run.size());
        QTest::newRow("lone continuation") << run + "\x80" + run << int(run.size());
        QTest::newRow("overlong two bytes") << run + "\xC1\xBF" << int(run.size());
        QTest::newRow("three bytes cut short") << run + "\xE4\xB8" + run << int(run.size());
        QTest::newRow("three bytes at the end, cut short") << run + "\xE4\xB8" << int(run.size());
        QTest::newRow("two bytes at the end, cut short") << run + "\xC2" << int(run.size());
        QTest::newRow("at once") << QStringLiteral("丑中").toUtf8() << 0;
        const QByteArray phrase = QStringLiteral("卯").toUtf8();
        QTest::newRow("a phrase's first, alone") << run + phrase + run << int(2 * run.size() + 3);
        QTest::newRow("a phrase's first two")
            << run + QStringLiteral("卯辰").toUtf8() << int(run.size());
        QTest::newRow("a phrase's first, then one not plain")
            << run + QStringLiteral("卯丑").toUtf8() << int(run.size());
        QTest::newRow("a phrase's first, then another")
            << run + phrase + phrase + run << int(2 * run.size() + 6);
        QTest::newRow("a phrase's first, then another and its second")
            << run + phrase + phrase + QStringLiteral("辰").toUtf8() << int(run.size() + 3);
        QTest::newRow("a phrase's first, then four bytes")
            << run + phrase + "\xF0\x9F\x98\x80" << int(run.size());
        QTest::newRow("a phrase's first at the end") << run + phrase << int(run.size());
        QTest::newRow("a phrase's first, then a byte cut short")
            << run + phrase + "\xE4\xB8" << int(run.size());
        QTest::newRow("ASCII first, alone") << run + "xa" + run << int(2 * run.size() + 2);
        QTest::newRow("ASCII first two") << run + "xy" << int(run.size());
    }

    void stopsBeforeOthers()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, taken);
        QByteArray out;
        QCOMPARE(copied(utf8::copyPlainRunScalar, text, out), qsizetype(taken));
        QCOMPARE(out.first(taken), text.first(taken));
    }

    // Each wide copy the processor runs takes what the copy a character at a time takes, and
    // copies it, from every offset of a chunk of random text: long runs across several chunks,
    // characters across every chunk edge, the same stops as above now and then; with its
    // filters and without.
    void wideCopyMatchesScalar_data()
    {
        QTest::addColumn<Kernels>("kernels");
        for (const Kernels kernels : allKernels()) {
            if (utf8::plainRunCopy(kernels))
                QTest::newRow(qPrintable(kernelsName(kernels))) << kernels;
        }
    }

    void wideCopyMatchesScalar()
    {
        QFETCH(Kernels, kernels);
        if (!processorRuns(kernels))
            QSKIP(qPrintable(kernelsName(kernels) +
                             QStringLiteral(": not supported by this processor")));
        const utf8::PlainRunCopy wide = utf8::plainRunCopy(kernels);
        const std::vector<QByteArray> plain = {"a",
                                               " ",
                                               "\n",
                                               QStringLiteral("中").toUtf8(),
                                               QStringLiteral("，").toUtf8(),
                                               "\xC2\xA0",
                                               "\xDF\xBF",
                                               "\xE1\x80\x80",
                                               "\xEF\xBF\xBF",
                                               "\xEC\xBF\xBF",
                                               "\xEE\x80\x80",
                                               "\xEF\xA4\x90"}; // U+F910, in a crowded block
        const std::vector<QByteArray> others = {"s",
                                                "x",
                                                "y",
                                                QStringLiteral("卯").toUtf8(),
                                                QStringLiteral("辰").toUtf8(),
                                                "\xEF\xA4\x85", // U+F905
                                                "\xC3\xA9",
                                                QStringLiteral("丑").toUtf8(),
                                                "\xEF\xBF\xBD",
                                                "\xE0\xA0\x80",
                                                "\xED\x80\x80",
                                                "\xF0\x9F\x98\x80",
                                                "\x80",
                                                "\xBF",
                                                "\xC0\x80",
                                                "\xC2",
                                                "\xE4\xB8",
                                                "\xFF"};
        const utf8::PlainCharacters unfiltered = fixturePlain(false);
        QRandomGenerator random(25);
        for (int round = 0; round < 300; ++round) {
            QByteArray text;
            const int otherEvery = 1 << random.bounded(2, 9);
            while (text.size() < 400) {
                const bool other = random.bounded(otherEvery) == 0;
                const std::vector<QByteArray> &from = other ? others : plain;
                text += from[random.bounded(int(from.size()))];
            }
            for (qsizetype start = 0; start < 80; ++start) {
                for (const qsizetype size : {text.size() - start, qsizetype(130), qsizetype(66)}) {
                    const QByteArray piece =
                        text.sliced(start, std::min(size, text.size() - start));
                    QByteArray wanted;
                    QByteArray got;
                    const qsizetype taken = copied(utf8::copyPlainRunScalar, piece, wanted);
                    const QByteArray where =
                        piece.toHex(' ') + " from " + QByteArray::number(start);
                    for (const utf8::PlainCharacters *plain : {&filtered(), &unfiltered}) {
                        QVERIFY2(copied(wide, piece, got, *plain) == taken, where);
                        QVERIFY2(got.first(taken) == piece.first(taken), where);
                    }
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPlainRuns)
#include "tst_plain_runs.moc"

// Input that is invalid in the encoding it was read in is judged by its first bytes: the
// encoding they most likely are in, or none where no other reading makes sense.

#include "EncodingGuess.h"

#include <QStringEncoder>
#include <QTest>

using namespace morvelle;

namespace
{

// The encoder is made without a flag that writes a byte order mark, so a row that wants one puts
// U+FEFF at the front of its text.
QByteArray encoded(const QString &text, const char *encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// Nineteen characters and a newline: 39 bytes in GBK, where each of the nineteen takes two, and 40
// in UTF-16.
const QString kSimplified = QStringLiteral("我们的学习和工作都很好，没有什么问题。\n");
const QString kTraditional = QStringLiteral("我們的學習和工作都很好，沒有什麼問題。\n");

} // namespace

class TestEncodingGuess : public QObject
{
    Q_OBJECT

private slots:
    void guessesFromTheFirstBytes_data()
    {
        // The columns are filled by position, so each row must stream the bytes, the refused
        // encoding and the expected name in this order.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("expected"); // empty: no guess

        QTest::newRow("GB18030 read as UTF-8") << encoded(kSimplified, "GB18030") << "UTF-8"
                                               << "GB18030";
        QTest::newRow("GBK cut inside a character")
            << encoded(kSimplified, "GBK").chopped(1) << "UTF-8"
            << "GB18030";
        QTest::newRow("Big5 read as UTF-8") << encoded(kTraditional, "Big5") << "UTF-8"
                                            << "Big5";
        QTest::newRow("Big5 read as GBK") << encoded(kTraditional, "Big5") << "GBK"
                                          << "Big5";
        // The bytes begin FF FE, which settles the byte order, so the expected name is plain
        // UTF-16; the rows without a mark expect the order in the name.
        QTest::newRow("UTF-16LE with its mark")
            << encoded(QStringLiteral("\uFEFF") + kSimplified, "UTF-16LE") << "UTF-8"
            << "UTF-16";
        QTest::newRow("UTF-16LE, ASCII without a mark")
            << encoded(QStringLiteral("Hello, 世界\n"), "UTF-16LE") << "UTF-8"
            << "UTF-16LE";
        // In this order the NUL comes first in each ASCII unit: "H" is 00 48 here and 48 00 in
        // UTF-16LE.
        QTest::newRow("UTF-16BE, ASCII without a mark")
            << encoded(QStringLiteral("Hello, 世界\n"), "UTF-16BE") << "GB18030"
            << "UTF-16BE";
        // No ASCII, so no NULs: most units are Chinese characters in one byte order only.
        QTest::newRow("UTF-16LE, Chinese without a mark")
            << encoded(kSimplified, "UTF-16LE") << "UTF-8"
            << "UTF-16LE";
        QTest::newRow("UTF-16BE, Chinese without a mark")
            << encoded(kTraditional, "UTF-16BE") << "UTF-8"
            << "UTF-16BE";
        QTest::newRow("UTF-16BE, Chinese without a mark, read as GBK")
            << encoded(kSimplified, "UTF-16BE") << "GBK"
            << "UTF-16BE";
        // FF FE 00 00 starts UTF-16LE's mark too, and must not be taken for it.
        QTest::newRow("UTF-32LE with its mark, damaged")
            << encoded(QStringLiteral("\uFEFF") + kSimplified, "UTF-32LE") << "UTF-32LE"
            << QString();
        // The mark 00 00 FE FF points at the very encoding that was refused, which leaves nothing
        // to guess.
        QTest::newRow("UTF-32BE with its mark, damaged")
            << encoded(QStringLiteral("\uFEFF") + kSimplified, "UTF-32BE") << "UTF-32BE"
            << QString();
        // The same bytes as in the damaged UTF-32LE row; only the refused encoding differs, and
        // that turns no guess into UTF-32.
        QTest::newRow("UTF-32LE with its mark, read as UTF-8")
            << encoded(QStringLiteral("\uFEFF") + kSimplified, "UTF-32LE") << "UTF-8"
            << "UTF-32";
        QTest::newRow("UTF-8 read as GBK") << encoded(kSimplified, "UTF-8") << "GBK"
                                           << "UTF-8";
        // The last "e" is spelt \x65 because a hex escape takes every hex digit after it: \xE9e
        // would be read as one escape.
        QTest::newRow("Latin-1 reads as nothing")
            << QByteArray("caf\xE9 cr\xE8me br\xFBl\xE9\x65") << "UTF-8" << QString();
        QTest::newRow("ASCII and one stray byte")
            << QByteArray("plain text \x80 here") << "UTF-8" << QString();
        // E6 opens a three-byte character and only B1 follows. The two also have the shape of a
        // GBK pair, which must not be enough for a guess.
        QTest::newRow("UTF-8 cut short reads as nothing else")
            << QByteArray("\xE6\xB1") << "UTF-8" << QString();
    }

    void guessesFromTheFirstBytes()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, refused);
        QFETCH(QString, expected);
        const std::optional<Encoding> guess = guessEncoding(head, Encoding::fromName(refused));
        // No guess becomes a null QString, which compares equal to the empty string a row expects.
        QCOMPARE(guess ? guess->name() : QString(), expected);
    }
};

QTEST_APPLESS_MAIN(TestEncodingGuess)
#include "tst_encoding_guess.moc"

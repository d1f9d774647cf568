// What is copied is what is there: each unusual character pasted, converted and copied back
// comes out as the command line's conversion has it, or is refused on paste with a message that
// names it, never changed without a word.

#include "BoxText.h"
#include "ConversionRegistry.h"
#include "MemoEdit.h"
#include "TextConversion.h"
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>

namespace
{

// control() ends the run with qFatal when the form has no such MemoEdit, so the reference is valid
// for as long as the form lives.
MemoEdit &box(const TForm1 &form, const char *name)
{
    return *control<MemoEdit>(form, name);
}

// Selects all and presses Ctrl with `key` in the box itself, so the text takes the user's route to
// the clipboard. Key_C leaves the box as it was; Key_X also empties it.
QString copiedFrom(MemoEdit &source, Qt::Key key)
{
    // Cleared first, so that a shortcut that copies nothing gives an empty string and not the text
    // of an earlier step.
    QGuiApplication::clipboard()->clear();
    source.setFocus();
    QTest::keyClick(&source, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&source, key, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

} // namespace

class TestWindowClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Morvelle")); }

    void copiedIsWhatIsThere_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("held"); // false: refused on paste
        QTest::newRow("U+00A0 no-break space") << QStringLiteral("\u00A0") << true;
        QTest::newRow("U+2028 line separator") << QStringLiteral("\u2028") << true;
        // Qt's text documents use U+2029 to separate paragraphs, and U+FDD0 and U+FDD1 to mark
        // frames, so these three cannot stand as plain characters in a box.
        QTest::newRow("U+2029 paragraph separator") << QStringLiteral("\u2029") << false;
        QTest::newRow("U+3000 ideographic space") << QStringLiteral("\u3000") << true;
        QTest::newRow("tab") << QStringLiteral("\t") << true;
        QTest::newRow("U+FEFF") << QStringLiteral("\uFEFF") << true;
        QTest::newRow("U+200B zero width space") << QStringLiteral("\u200B") << true;
        QTest::newRow("U+FDD0") << QStringLiteral("\uFDD0") << false;
        QTest::newRow("U+FDD1") << QStringLiteral("\uFDD1") << false;
        QTest::newRow("astral 𠮷") << QStringLiteral("𠮷") << true;
    }

    void copiedIsWhatIsThere()
    {
        QFETCH(QString, character);
        QFETCH(bool, held);
        // The character stands in both lines, between characters that convert, so a loss at either
        // place shows.
        const QString text = QStringLiteral("汉") + character + QStringLiteral("字转换\n第二") +
                             character + QStringLiteral("行");
        ErrorBoxRecorder recorder;
        TForm1 form;
        showAndActivate(form);
        // Entry 1 is the standard that the expected text below asks for as "s2t"; the two must
        // stay in step.
        control<QComboBox>(form, "ComboBox1")->setCurrentIndex(1);
        MemoEdit &upper = box(form, "Memo1");
        // The old text is selected, so an accepted paste replaces it, while a refused one must
        // leave it in place.
        upper.setPlainText(QStringLiteral("原有"));
        upper.selectAll();
        QGuiApplication::clipboard()->setText(text);
        upper.paste();
        if (!held) {
            QCOMPARE(recorder.boxes().size(), 1);
            // Gives the code in the form the message uses: 0xFDD0 becomes "fdd0", padded to four
            // digits, then "U+FDD0".
            const QString code = QStringLiteral("U+%1")
                                     .arg(character.at(0).unicode(), 4, 16, QLatin1Char('0'))
                                     .toUpper();
            QVERIFY2(recorder.boxes().first().text.contains(code),
                     qPrintable(recorder.boxes().first().text));
            QCOMPARE(boxText(upper), QStringLiteral("原有"));
            return;
        }
        QCOMPARE(recorder.boxes().size(), 0);
        QCOMPARE(copiedFrom(upper, Qt::Key_C), text);
        QTest::mouseClick(control<QPushButton>(form, "Button3"), Qt::LeftButton);
        const QString expected =
            morvelle::convertText(*morvelle::sharedConverter(QStringLiteral("s2t")), text);
        QCOMPARE(copiedFrom(box(form, "Memo2"), Qt::Key_C), expected);
        // The copy before it must not have changed the box, so cutting gives the same text and
        // only then leaves the box empty.
        QCOMPARE(copiedFrom(box(form, "Memo2"), Qt::Key_X), expected);
        QCOMPARE(boxText(box(form, "Memo2")), QString());
    }
};

QTEST_MAIN(TestWindowClipboard)
#include "tst_window_clipboard.moc"

// The conversion commands and the clear command, driven by clicks as the user gives them.

#include "BoxText.h"
#include "CharacterDictionaries.h"
#include "DictionaryError.h"
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

// Conversions are named by their registry ids.
using Direction = QString;
namespace Directions
{
// The ids are lower case; dictionaryName() turns them into the names that error messages show.
const Direction SimplifiedToTraditional = QStringLiteral("jf");
const Direction TraditionalToSimplified = QStringLiteral("fj");
} // namespace Directions

namespace
{

// A paragraph several times wider than the box.
QString longParagraph()
{
    // Ten characters twelve times over make 120 in a single paragraph, with no line break of its
    // own.
    return QStringLiteral("这是一个很长的段落，").repeated(12);
}

// What the built-in dictionary makes of longParagraph(), character by character: 一 becomes 壹 here,
// and the length stays 120.
QString longParagraphTraditional()
{
    return QStringLiteral("這是壹個很長的段落，").repeated(12);
}

QPlainTextEdit &box(const TForm1 &form, const char *name)
{
    return *control<QPlainTextEdit>(form, name);
}

// Sends press and release straight to the button, so callers can check the boxes as soon as this
// returns.
void click(const TForm1 &form, const char *button)
{
    QTest::mouseClick(control<QPushButton>(form, button), Qt::LeftButton);
}

// Loads the embedded dictionaries, except that one direction fails as a damaged one would.
QString dictionaryName(const Direction &direction)
{
    // "jf" gives "JF", the name the error text is expected to quote.
    return direction.toUpper();
}

// The returned loader throws for `broken` and hands every other id to sharedConverter(). It
// captures `broken` by value because the window calls it after this function has returned.
ConverterLoader failingFor(const Direction &broken)
{
    return [broken](const Direction &direction) {
        if (direction == broken)
            throw morvelle::DictionaryError(dictionaryName(direction),
                                            QStringLiteral("it holds no entries"));
        return morvelle::sharedConverter(direction);
    };
}

} // namespace

// Each test, and each data row, works on a window of its own in m_form, so no text, undo history
// or selected standard carries over. The broken-dictionary test builds a second window, since its
// loader has to be given to the constructor.
class TestWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Morvelle")); }

    // Qt Test calls this before every data row, not just once per test function.
    void init()
    {
        m_form = std::make_unique<TForm1>();
        // These commands are about the built-in dictionaries, whatever the locale's default.
        control<QComboBox>(*m_form, "ComboBox1")->setCurrentIndex(0);
        showAndActivate(*m_form);
    }
    void cleanup() { m_form.reset(); }

    void convertWholeText_data()
    {
        // The button and both boxes are columns, so one test body serves both directions: Button3
        // converts Memo1 into Memo2, Button6 converts Memo2 into Memo1.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("sourceBox");
        QTest::addColumn<QString>("targetBox");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");

        // Each CR LF comes back as a single line feed, and the empty paragraph between the two
        // breaks survives. The double space, the tab and the ideographic space must come through
        // as they are.
        QTest::newRow("down: paragraphs, CR LF, spaces")
            << "Button3"
            << "Memo1"
            << "Memo2"
            << "简体字 转换\r\n" + longParagraph() + "\r\n\r\nHello 世界  两个空格\t制表　全角"
            << "簡體字 轉換\n" + longParagraphTraditional() +
                   "\n\nHello 世界  兩個空格\t制表　全角";
        // A final break means an empty last paragraph; it must be neither dropped nor doubled.
        QTest::newRow("down: trailing line break stays single") << "Button3"
                                                                << "Memo1"
                                                                << "Memo2"
                                                                << "爱国\r\n"
                                                                << "愛國\n";
        QTest::newRow("down: leading and trailing spaces") << "Button3"
                                                           << "Memo1"
                                                           << "Memo2"
                                                           << "  爱 国  "
                                                           << "  愛 國  ";
        // The target holds old text before the click, so an empty result shows that the conversion
        // replaced it and did not skip an empty source.
        QTest::newRow("down: empty source empties the target") << "Button3"
                                                               << "Memo1"
                                                               << "Memo2"
                                                               << ""
                                                               << "";
        // Three paragraphs without a final break must not gain a fourth, and 壹 goes back to 一.
        QTest::newRow("up: three lines give exactly three") << "Button6"
                                                            << "Memo2"
                                                            << "Memo1"
                                                            << "愛國\n龍與鳳\n壹二三"
                                                            << "爱国\n龙与凤\n一二三";
        QTest::newRow("up: long paragraph and spaces")
            << "Button6"
            << "Memo2"
            << "Memo1" << longParagraphTraditional() + "\r\n 繁體 轉 簡體 "
            << longParagraph() + "\n 繁体 转 简体 ";
    }

    void convertWholeText()
    {
        QFETCH(QString, button);
        QFETCH(QString, sourceBox);
        QFETCH(QString, targetBox);
        QFETCH(QString, source);
        QFETCH(QString, expected);

        QPlainTextEdit &from = box(*m_form, qPrintable(sourceBox));
        QPlainTextEdit &to = box(*m_form, qPrintable(targetBox));
        from.setPlainText(source);
        // Old text in the target would show up if the result were added to it or never written.
        to.setPlainText(QStringLiteral("旧的内容"));
        // Read back from the box rather than taken from `source`, because the box turns CR LF into
        // paragraph breaks and would not compare equal to the raw string.
        const QString sourceBefore = boxText(from);

        click(*m_form, qPrintable(button));

        QCOMPARE(boxText(to), expected);
        QCOMPARE(boxText(from), sourceBefore);
    }

    void longParagraphIsWrappedYetConvertedWhole()
    {
        QPlainTextEdit &upper = box(*m_form, "Memo1");
        upper.setPlainText(longParagraph());
        QCoreApplication::processEvents();
        // The box shows the paragraph on several lines; the result still has one paragraph.
        QVERIFY(upper.document()->firstBlock().layout()->lineCount() > 2);
        click(*m_form, "Button3");
        // Lines made by wrapping are only layout. If the conversion took its text line by line
        // from the screen, the target would have several blocks here.
        QCOMPARE(box(*m_form, "Memo2").blockCount(), 1);
        QCOMPARE(boxText(box(*m_form, "Memo2")), longParagraphTraditional());
    }

    void conversionIsOneUndoableStep_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("sourceBox");
        QTest::addColumn<QString>("targetBox");
        QTest::newRow("down") << "Button3"
                              << "Memo1"
                              << "Memo2";
        QTest::newRow("up") << "Button6"
                            << "Memo2"
                            << "Memo1";
    }

    void conversionIsOneUndoableStep()
    {
        QFETCH(QString, button);
        QFETCH(QString, sourceBox);
        QFETCH(QString, targetBox);

        QPlainTextEdit &from = box(*m_form, qPrintable(sourceBox));
        QPlainTextEdit &to = box(*m_form, qPrintable(targetBox));
        // Holds both the simplified and the traditional form, so either direction finds something
        // to change.
        from.setPlainText(QStringLiteral("爱国\r\n愛國"));
        // setPlainText() resets the undo history, so the conversion that follows is the first step
        // that can be undone.
        to.setPlainText(QStringLiteral("用户自己的文字\n第二段"));

        click(*m_form, qPrintable(button));
        // Without this check, a click that did nothing would let the undo comparison below pass.
        QVERIFY(boxText(to) != QStringLiteral("用户自己的文字\n第二段"));

        to.setFocus();
        // One undo must restore the whole old text. If removing the old text and inserting the new
        // were separate steps, a single Ctrl+Z would stop halfway, at an empty box.
        QTest::keyClick(&to, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(boxText(to), QStringLiteral("用户自己的文字\n第二段"));
        // Ctrl+Shift+Z is redo: the converted text must come back as one step too.
        QTest::keyClick(&to, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(boxText(to) != QStringLiteral("用户自己的文字\n第二段"));
    }

    // Whatever the box holds comes through: only dictionary characters change.
    void unusualTextLosesNothing_data()
    {
        QTest::addColumn<QString>("source");
        // The halves are kept apart by ordinary characters, so no high surrogate is directly
        // followed by a low one and none of them forms a valid pair.
        const QChar lone[] = {QChar(0xD800), QChar(0xDC00)};
        QTest::newRow("lone surrogates")
            << QString(lone[0]) + "爱" + QString(lone[1]) + "国" + QString(lone[0]);
        // U+0000 is built from a QChar, as a zero inside a plain C string literal would end the
        // text there.
        QTest::newRow("U+0000 and U+FFFF") << QString(QChar(0)) + "爱" + QChar(0xFFFF) + "国";
        QTest::newRow("no-break space and line separator")
            << QString(QChar(0xA0)) + "爱" + QChar(QChar::LineSeparator) + "国";
        // Each of the outer characters takes two QChars in a QString; a conversion that handled
        // the units singly could split them.
        QTest::newRow("pair outside the BMP") << QStringLiteral("𠀀爱𪚥国");
        QTest::newRow("one line of 1,000,000 characters")
            << QStringLiteral("爱国 Ab\t").repeated(125000);
    }

    void unusualTextLosesNothing()
    {
        QFETCH(QString, source);
        QPlainTextEdit &upper = box(*m_form, "Memo1");
        upper.setPlainText(source);
        QCOMPARE(rawBoxText(upper), source); // the box itself keeps it

        click(*m_form, "Button3");

        const QString result = rawBoxText(box(*m_form, "Memo2"));
        // Both replacements are one character for one, so the length cannot change. Checked first,
        // a loss shows as two numbers before the long texts are compared.
        QCOMPARE(result.size(), source.size());
        // Derived from the source by changing just 爱 and 国, so any other difference in the result
        // counts as a failure.
        QString expected = source;
        expected.replace(QStringLiteral("爱"), QStringLiteral("愛"))
            .replace(QStringLiteral("国"), QStringLiteral("國"));
        QCOMPARE(result, expected);
    }

    void brokenDictionaryLeavesTargetAndSays_data()
    {
        QTest::addColumn<Direction>("broken");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("targetBox");
        QTest::addColumn<QString>("working");
        // `working` is the button of the opposite direction, whose dictionary still loads.
        QTest::newRow("JF") << Directions::SimplifiedToTraditional << "Button3"
                            << "Memo2"
                            << "Button6";
        QTest::newRow("FJ") << Directions::TraditionalToSimplified << "Button6"
                            << "Memo1"
                            << "Button3";
    }

    void brokenDictionaryLeavesTargetAndSays()
    {
        QFETCH(Direction, broken);
        QFETCH(QString, button);
        QFETCH(QString, targetBox);
        QFETCH(QString, working);
        const Direction direction = broken;

        // The recorder has to exist before the window, because the first error is reported while
        // the window opens. Declared first, it is also destroyed last and outlives the window.
        ErrorBoxRecorder recorder;
        TForm1 form(failingFor(direction));
        showAndActivate(form);
        QCOMPARE(recorder.boxes().size(), 1); // reported when the window opens
        QCOMPARE(form.windowTitle(), QStringLiteral("Morvelle1.0.201400806"));

        box(form, "Memo1").setPlainText(QStringLiteral("爱国"));
        box(form, "Memo2").setPlainText(QStringLiteral("愛國"));
        click(form, qPrintable(button));

        // One box from opening the window and one from this click: the failure is reported again
        // when the command is used.
        QCOMPARE(recorder.boxes().size(), 2);
        const ErrorBox &error = recorder.boxes().last();
        QCOMPARE(error.caption, QStringLiteral("Morvelle"));
        QVERIFY2(error.text.contains(u'“' + dictionaryName(direction) + u'”'),
                 qPrintable(error.text));
        QVERIFY2(error.text.contains(QStringLiteral("没有转换任何文字")), qPrintable(error.text));
        // The message begins with the direction that failed, so "jf" expects 简体转繁体 and "fj"
        // expects 繁体转简体.
        QVERIFY2(error.text.startsWith(direction == Directions::SimplifiedToTraditional
                                           ? QStringLiteral("简体转繁体")
                                           : QStringLiteral("繁体转简体")),
                 qPrintable(error.text));
        QCOMPARE(error.icon, QMessageBox::Critical);
        // The target keeps the text set above: with "jf" broken, Memo2 still reads 愛國; with "fj"
        // broken, Memo1 still reads 爱国.
        QCOMPARE(boxText(box(form, qPrintable(targetBox))),
                 direction == Directions::SimplifiedToTraditional ? QStringLiteral("愛國")
                                                                  : QStringLiteral("爱国"));

        // The other direction still works.
        click(form, qPrintable(working));
        // The count stays at two, as the intact direction converts without a message.
        QCOMPARE(recorder.boxes().size(), 2);
    }

    // The clearing has to be an ordinary edit. QPlainTextEdit::clear() would drop the undo history
    // as well, and Ctrl+Z could not bring the text back.
    void doubleClickClearsUpperBoxUndoably()
    {
        QPlainTextEdit &upper = box(*m_form, "Memo1");
        upper.setPlainText(QStringLiteral("第一段 文字\n第二段"));
        // Mouse events of a scrolling text box go to its viewport, and the point is in viewport
        // coordinates. It lies on the first line, yet the second paragraph must go too.
        QTest::mouseDClick(upper.viewport(), Qt::LeftButton, {}, QPoint(20, 8));
        QCOMPARE(boxText(upper), QString());
        QTest::keyClick(&upper, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(boxText(upper), QStringLiteral("第一段 文字\n第二段"));
    }

    // The lower box keeps Qt's usual double click: the word under the pointer is selected and the
    // text stays.
    void doubleClickInLowerBoxSelectsAWord()
    {
        QPlainTextEdit &lower = box(*m_form, "Memo2");
        lower.setPlainText(QStringLiteral("Hello world"));
        QTest::mouseDClick(lower.viewport(), Qt::LeftButton, {}, QPoint(12, 8));
        QCOMPARE(boxText(lower), QStringLiteral("Hello world"));
        QCOMPARE(lower.textCursor().selectedText(), QStringLiteral("Hello"));
    }

    void exitEndsTheProgram_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("退出") << true;
        QTest::newRow("close box") << false;
    }

    void exitEndsTheProgram()
    {
        QFETCH(bool, byButton);
        bool endedByWindow = false;
        // Set only by the signal Qt sends when the last visible window closes, so the test window
        // must be the only one open.
        connect(qApp, &QGuiApplication::lastWindowClosed, this, [&] { endedByWindow = true; });
        // A zero timer fires once the event loop runs. Closing the window before exec() would be
        // too early, since a quit request has no effect until the loop has started.
        QTimer::singleShot(0, this, [&] {
            if (byButton)
                click(*m_form, "Button1");
            else
                m_form->close();
        });
        QTimer::singleShot(5000, qApp, &QCoreApplication::quit); // a way out if it fails
        QCOMPARE(QCoreApplication::exec(), 0);
        // exec() returns 0 after the fallback timer's quit() as well; this flag tells the two
        // endings apart.
        QVERIFY(endedByWindow);
        QVERIFY(!m_form->isVisible());
        // The lambda refers to a local variable, while `this` lives on for the next row and later
        // tests; the connection must not outlast the function.
        disconnect(qApp, &QGuiApplication::lastWindowClosed, this, nullptr);
    }

private:
    // Filled by init() and emptied by cleanup(), so it is null outside a running test.
    std::unique_ptr<TForm1> m_form;
};

QTEST_MAIN(TestWindowCommands)
#include "tst_window_commands.moc"

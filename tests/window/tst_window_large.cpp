// Large texts: what the boxes' undo history keeps of conversions (always the last one, never
// without bound), a busy cursor while a long conversion runs, and pastes.

#include "BoxText.h"
#include "BusyCursor.h"
#include "ConversionRegistry.h"
#include "MemoEdit.h"
#include "UndoBudget.h"
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>

namespace
{

QPlainTextEdit &box(const TForm1 &form, const char *name)
{
    return *control<QPlainTextEdit>(form, name);
}

void convertDown(const TForm1 &form, const QString &text)
{
    box(form, "Memo1").setPlainText(text);
    QTest::mouseClick(control<QPushButton>(form, "Button3"), Qt::LeftButton);
}

void undo(QPlainTextEdit &target)
{
    target.setFocus();
    QTest::keyClick(&target, Qt::Key_Z, Qt::ControlModifier);
}

void redo(QPlainTextEdit &target)
{
    QTest::keyClick(&target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

// Every conversion's text differs, so each undo shows where it landed.
QString sourceNumbered(int n)
{
    return QStringLiteral("爱国 %1\n第二段\u00A0不换行\u2028换行").arg(n);
}

int stepsToUndo(QPlainTextEdit &target)
{
    int steps = 0;
    while (target.document()->isUndoAvailable()) {
        undo(target);
        ++steps;
    }
    return steps;
}

} // namespace

class TestWindowLarge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Morvelle")); }

    // A budget of a few steps: each conversion can still be taken back and done again, while the
    // history never holds more than the budget allows.
    void smallBudgetKeepsTheLastConversionAndDropsTheOldest()
    {
        TForm1 form;
        showAndActivate(form);
        QPlainTextEdit &lower = box(form, "Memo2");
        const qsizetype stepCost = 2 * 2 * sourceNumbered(10).size();
        UndoBudget::of(*lower.document()).setLimit(3 * stepCost);
        const QFont font = lower.document()->defaultFont();

        QString before = boxText(lower);
        for (int n = 1; n <= 10; ++n) {
            convertDown(form, sourceNumbered(n));
            const QString after = boxText(lower);
            QVERIFY(after != before);
            undo(lower);
            QCOMPARE(boxText(lower), before);
            redo(lower);
            QCOMPARE(boxText(lower), after);
            before = after;
        }
        const int kept = stepsToUndo(lower);
        QVERIFY2(kept >= 1 && kept <= 3, qPrintable(QString::number(kept)));
        // Starting the history afresh kept the text and its look as they were.
        QCOMPARE(lower.document()->defaultFont(), font);
    }

    void longConversionShowsTheBusyCursor_data()
    {
        QTest::addColumn<qsizetype>("units");
        QTest::addColumn<bool>("busy");
        QTest::newRow("short") << qsizetype(1000) << false;
        QTest::newRow("long") << BusyCursor::kLongTextUnits << true;
    }

    void longConversionShowsTheBusyCursor()
    {
        QFETCH(qsizetype, units);
        QFETCH(bool, busy);
        bool converting = false;
        std::optional<Qt::CursorShape> seen;
        TForm1 form([&](const QString &conversionId) {
            if (converting && QGuiApplication::overrideCursor())
                seen = QGuiApplication::overrideCursor()->shape();
            return morvelle::sharedConverter(conversionId);
        });
        showAndActivate(form);
        converting = true;
        convertDown(form, QStringLiteral("爱").repeated(units));
        QCOMPARE(seen == Qt::WaitCursor, busy);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // A paste goes straight into the document, and gives what the stock box's paste gives (U+2029,
    // which the box cannot hold as it is, is refused: tst_window_clipboard).
    void pasteKeepsParagraphsAndLineBreaks()
    {
        TForm1 form;
        showAndActivate(form);
        QPlainTextEdit &upper = box(form, "Memo1");
        QPlainTextEdit stock;
        const QString text = QStringLiteral("一\r\n二\r三\n\n四　五 六 七\t八 ") +
                             QStringLiteral("汉\n").repeated(1000);
        for (QPlainTextEdit *target : {&upper, &stock}) {
            target->setPlainText(QStringLiteral("前后"));
            QTextCursor cursor = target->textCursor();
            cursor.setPosition(1);
            target->setTextCursor(cursor);
            QGuiApplication::clipboard()->setText(text);
            target->paste();
        }
        QCOMPARE(rawBoxText(upper), rawBoxText(stock));
        QCOMPARE(upper.textCursor().position(), stock.textCursor().position());
        undo(upper);
        QCOMPARE(boxText(upper), QStringLiteral("前后"));
    }

    // Pastes are counted as conversions are: the history never holds more than the budget, the
    // last paste can be taken back, and a paste keeps its place when older steps go.
    void pastesCountAgainstTheBudget()
    {
        TForm1 form;
        showAndActivate(form);
        QPlainTextEdit &upper = box(form, "Memo1");
        upper.setPlainText(QStringLiteral("前后"));
        const QString text = QStringLiteral("汉字").repeated(500);
        UndoBudget::of(*upper.document()).setLimit(3 * 2 * 2 * text.size());
        QGuiApplication::clipboard()->setText(text);
        QString before;
        for (int paste = 1; paste <= 8; ++paste) {
            QTextCursor cursor = upper.textCursor();
            cursor.setPosition(1);
            upper.setTextCursor(cursor);
            before = boxText(upper);
            upper.paste();
            QCOMPARE(boxText(upper), before.left(1) + text + before.mid(1));
        }
        const int kept = stepsToUndo(upper);
        QVERIFY2(kept >= 1 && kept <= 3, qPrintable(QString::number(kept)));
        redo(upper);
        QCOMPARE(boxText(upper).size(), before.size() + text.size() - (kept - 1) * text.size());
    }

    // Clicks given while a long conversion runs are dropped, not carried out after it.
    void clicksDuringALongConversionAreDropped()
    {
        int conversions = 0;
        QPushButton *down = nullptr;
        TForm1 form([&](const QString &conversionId) {
            if (down && conversionId == QLatin1String("jf") && conversions++ == 0) {
                for (int click = 0; click < 4; ++click)
                    for (const QEvent::Type type :
                         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                        QCoreApplication::postEvent(
                            down, new QMouseEvent(type, QPointF(5, 5),
                                                  down->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                                                  type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                   : Qt::NoButton,
                                                  Qt::NoModifier));
            }
            return morvelle::sharedConverter(conversionId);
        });
        control<QComboBox>(form, "ComboBox1")->setCurrentIndex(0);
        showAndActivate(form);
        down = control<QPushButton>(form, "Button3");
        convertDown(form, QStringLiteral("爱").repeated(BusyCursor::kLongTextUnits));
        QCoreApplication::processEvents();
        QCOMPARE(conversions, 1);
        // A click after it is carried out as ever.
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(conversions, 2);
    }

    // Taking back or doing again a large step, and the double-click clear, show the busy cursor.
    void largeUndoRedoAndClearShowTheBusyCursor()
    {
        TForm1 form;
        showAndActivate(form);
        QPlainTextEdit &upper = box(form, "Memo1");
        std::optional<Qt::CursorShape> seen;
        connect(upper.document(), &QTextDocument::contentsChange, this, [&seen] {
            if (QGuiApplication::overrideCursor())
                seen = QGuiApplication::overrideCursor()->shape();
        });
        replaceBoxText(upper, QStringLiteral("爱").repeated(BusyCursor::kLongTextUnits));
        seen.reset();
        QTest::mouseDClick(upper.viewport(), Qt::LeftButton);
        QCOMPARE(upper.document()->isEmpty(), true);
        QCOMPARE(seen, Qt::WaitCursor);
        QCOMPARE(control<QStatusBar>(form, "StatusBar1")->currentMessage(),
                 QStringLiteral("已清空（Ctrl+Z 恢复）"));
        seen.reset();
        undo(upper);
        QCOMPARE(upper.document()->characterCount(), BusyCursor::kLongTextUnits + 1);
        QCOMPARE(seen, Qt::WaitCursor);
        seen.reset();
        redo(upper);
        QCOMPARE(seen, Qt::WaitCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // The context menu's undo takes the same way.
        seen.reset();
        const std::unique_ptr<QMenu> menu(
            static_cast<MemoEdit &>(upper).contextMenuAt(QPoint(5, 5)));
        for (QAction *action : menu->actions()) {
            if (action->objectName() == QLatin1String("edit-undo"))
                action->trigger();
        }
        QCOMPARE(upper.document()->characterCount(), BusyCursor::kLongTextUnits + 1);
        QCOMPARE(seen, Qt::WaitCursor);
    }

    void ordinaryTextsKeepTheirWholeHistory()
    {
        TForm1 form;
        showAndActivate(form);
        QPlainTextEdit &lower = box(form, "Memo2");
        QStringList results = {boxText(lower)};
        for (int n = 1; n <= 30; ++n) {
            convertDown(form, sourceNumbered(n));
            results.append(boxText(lower));
        }
        for (int n = 30; n >= 1; --n) {
            undo(lower);
            QCOMPARE(boxText(lower), results[n - 1]);
        }
    }
};

QTEST_MAIN(TestWindowLarge)
#include "tst_window_large.moc"

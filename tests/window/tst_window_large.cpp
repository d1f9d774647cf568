// Large texts: what the boxes' undo history keeps of conversions (always the last one, never
// without bound), a busy cursor while a long conversion runs, and pastes.

#include "BoxText.h"
#include "BusyCursor.h"
#include "ConversionRegistry.h"
#include "UndoBudget.h"
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>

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

    // A paste goes straight into the document, and gives what the stock box's paste gives.
    void pasteKeepsParagraphsAndLineBreaks()
    {
        TForm1 form;
        showAndActivate(form);
        QPlainTextEdit &upper = box(form, "Memo1");
        QPlainTextEdit stock;
        const QString text = QStringLiteral("一\r\n二\r三\n\n四 五 六 七\t八 ") +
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

// The layout a box keeps of the paragraph under its text cursor: only that paragraph, only while
// the box has focus, and after any edit the same lines and glyphs as a box that lays the same
// text out afresh.

#include "BoxText.h"
#include "CursorParagraphLayout.h"
#include "MemoEdit.h"
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextLayout>

namespace
{

MemoEdit &memo(const TForm1 &form, const char *name)
{
    return *control<MemoEdit>(form, name);
}

const CursorParagraphLayout &keeper(const MemoEdit &box)
{
    return *control<CursorParagraphLayout>(box, nullptr);
}

// Each character as a key press that carries it, as a keyboard without an input method gives it.
void type(QWidget &box, const QString &text)
{
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

void placeCursor(QPlainTextEdit &box, int position)
{
    QTextCursor cursor(box.document());
    cursor.setPosition(position);
    box.setTextCursor(cursor);
}

// A paragraph that wraps over many lines: Chinese, Latin with kerning pairs, punctuation that may
// not start a line, a combining mark, an astral character.
QString longParagraph()
{
    return QStringLiteral("汉字转换AVATAR Wave To“引号”，句号。e\u0301 𠮷 ").repeated(120);
}

// What a box shows of its paragraph at `position`: each line's extent and width, the glyphs and
// their places on the line there and its neighbours, and the cursor's place.
QStringList shownAround(const QPlainTextEdit &box, int position)
{
    const QTextBlock block = box.document()->findBlock(position);
    const QTextLayout &layout = *block.layout();
    QStringList shown;
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        shown << QStringLiteral("line %1: %2+%3 width %4")
                     .arg(index)
                     .arg(line.textStart())
                     .arg(line.textLength())
                     .arg(line.naturalTextWidth());
    }
    const int at = position - block.position();
    const int cursorLine = layout.lineForTextPosition(at).lineNumber();
    for (int index = std::max(0, cursorLine - 1);
         index <= std::min(layout.lineCount() - 1, cursorLine + 1); ++index) {
        for (const QGlyphRun &run : layout.lineAt(index).glyphRuns()) {
            QStringList glyphs;
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> places = run.positions();
            for (qsizetype glyph = 0; glyph < indexes.size(); ++glyph)
                glyphs << QStringLiteral("%1@%2,%3")
                              .arg(indexes.at(glyph))
                              .arg(places.at(glyph).x())
                              .arg(places.at(glyph).y());
            shown << QStringLiteral("glyphs of line %1: ").arg(index) + glyphs.join(u' ');
        }
    }
    shown << QStringLiteral("cursor x %1").arg(layout.lineForTextPosition(at).cursorToX(at));
    return shown;
}

} // namespace

class TestWindowParagraphLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Morvelle")); }

    // What is held follows the cursor from paragraph to paragraph and is let go with the focus.
    void onlyTheFocusedCursorsParagraphIsKept()
    {
        TForm1 form;
        showAndActivate(form);
        MemoEdit &lower = memo(form, "Memo2");
        lower.setPlainText(QStringLiteral("第一段\n第二段\n第三段"));
        lower.setFocus();
        placeCursor(lower, 5);
        const CursorParagraphLayout &kept = keeper(lower);
        QVERIFY(!kept.isKeptAt(0));
        QVERIFY(kept.isKeptAt(5));
        QVERIFY(!kept.isKeptAt(9));

        QTest::keyClick(&lower, Qt::Key_Down);
        QVERIFY(!kept.isKeptAt(5));
        QVERIFY(kept.isKeptAt(9));

        memo(form, "Memo1").setFocus();
        QVERIFY(!kept.isKeptAt(9));
        lower.setFocus();
        QVERIFY(kept.isKeptAt(9));

        // A new text: the paragraph now under the cursor, no other.
        lower.setPlainText(QStringLiteral("新的一段\n另一段"));
        QVERIFY(kept.isKeptAt(0));
        QVERIFY(!kept.isKeptAt(6));
    }

    // The kept layout is laid out again with every edit: the box shows what a box that never kept
    // anything shows of the same text.
    void editsShowWhatAFreshLayoutShows_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("typing in the middle") << QStringLiteral("type");
        QTest::newRow("deleting backwards") << QStringLiteral("backspace");
        QTest::newRow("pasting a piece with a paragraph break") << QStringLiteral("paste");
        QTest::newRow("typing at the end") << QStringLiteral("end");
        QTest::newRow("undoing what was typed") << QStringLiteral("undo");
    }

    void editsShowWhatAFreshLayoutShows()
    {
        QFETCH(QString, edit);
        TForm1 form;
        showAndActivate(form);
        MemoEdit &lower = memo(form, "Memo2");
        lower.setPlainText(longParagraph());
        lower.setFocus();
        placeCursor(lower, edit == QLatin1String("end") ? lower.document()->characterCount() - 1
                                                        : int(longParagraph().size() / 2));
        // Painted once first, so that what is kept has been drawn from.
        lower.viewport()->repaint();
        QVERIFY(keeper(lower).isKeptAt(lower.textCursor().position()));

        if (edit == QLatin1String("backspace")) {
            for (int key = 0; key < 3; ++key)
                QTest::keyClick(&lower, Qt::Key_Backspace);
        } else if (edit == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(QStringLiteral("插入WAVE\n新段AV"));
            QTest::keyClick(&lower, Qt::Key_V, Qt::ControlModifier);
        } else {
            type(lower, QStringLiteral("汉AV，"));
            if (edit == QLatin1String("undo"))
                QTest::keyClick(&lower, Qt::Key_Z, Qt::ControlModifier);
        }
        lower.viewport()->repaint();
        const int position = lower.textCursor().position();
        QVERIFY(keeper(lower).isKeptAt(position));

        // A box of the same size, font and wrapping, beside it, never focused.
        MemoEdit fresh(lower.parentWidget());
        fresh.setGeometry(lower.geometry());
        fresh.setFont(lower.font());
        fresh.setLineWrapMode(lower.lineWrapMode());
        fresh.setWordWrapMode(lower.wordWrapMode());
        fresh.show();
        fresh.setPlainText(rawBoxText(lower));
        placeCursor(fresh, position);
        fresh.viewport()->repaint();
        QVERIFY(!keeper(fresh).isKeptAt(position));
        QTRY_COMPARE(fresh.viewport()->width(), lower.viewport()->width()); // its scroll bar shown
        QVERIFY(lower.document()->findBlock(position).layout()->lineCount() > 20);
        QCOMPARE(shownAround(lower, position), shownAround(fresh, position));
        QCOMPARE(lower.cursorRect().left(), fresh.cursorRect().left());
    }
};

QTEST_MAIN(TestWindowParagraphLayout)
#include "tst_window_paragraph_layout.moc"

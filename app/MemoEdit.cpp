#include "MemoEdit.h"

#include "BusyCursor.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QToolTip>
#include <memory>

MemoEdit::MemoEdit(QWidget *parent)
    : QPlainTextEdit(parent), m_marks(*new BoxMarks(*this)) // owned as a child of the box
{
}

qsizetype MemoEdit::markUnder(const QPoint &point) const
{
    if (!m_marks.isShown())
        return -1;
    // The nearest place between characters; the character under the point is on its side.
    const QTextCursor between = cursorForPosition(point);
    const int position = between.position();
    const bool leftOfIt = point.x() < cursorRect(between).x();
    return m_marks.markAt(leftOfIt ? position - 1 : position);
}

QMenu *MemoEdit::contextMenuAt(const QPoint &point)
{
    QMenu *menu = createStandardContextMenu(point);
    const qsizetype mark = markUnder(point);
    if (mark < 0)
        return menu;
    QAction *first = menu->actions().value(0);
    const QString current = m_marks.textOf(mark);
    for (const QString &candidate : m_marks.candidatesOf(mark)) {
        if (candidate == current)
            continue;
        auto *choice = new QAction(QStringLiteral("改为 ") + candidate, menu); // owned by the menu
        const int start = m_marks.startOf(mark);
        connect(choice, &QAction::triggered, this, [this, start, candidate] {
            // Found again by place: the text may have changed while the menu was open.
            if (const qsizetype again = m_marks.markAt(start); again >= 0)
                m_marks.choose(again, candidate);
        });
        menu->insertAction(first, choice);
    }
    menu->insertSeparator(first);
    return menu;
}

// Tooltips come to the viewport, in its coordinates.
bool MemoEdit::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const qsizetype mark = markUnder(help->pos());
        if (mark >= 0)
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("可选：") +
                                   m_marks.candidatesOf(mark).join(QStringLiteral(" / ")),
                               this);
        else
            QToolTip::hideText();
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}

void MemoEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(contextMenuAt(event->pos()));
    menu->exec(event->globalPos());
}

void MemoEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void MemoEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    const BusyCursor busy(BusyCursor::isLong(text.size()));
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

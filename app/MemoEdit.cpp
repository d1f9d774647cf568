#include "MemoEdit.h"

#include "BusyCursor.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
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

qsizetype MemoEdit::markAtTextCursor() const
{
    if (!m_marks.isShown())
        return -1;
    const int position = textCursor().position();
    const qsizetype after = m_marks.markAt(position);
    return after >= 0 ? after : m_marks.markAt(position - 1);
}

QMenu *MemoEdit::contextMenuAt(const QPoint &point)
{
    return contextMenuFor(markUnder(point), point);
}

QMenu *MemoEdit::contextMenuFor(qsizetype mark, const QPoint &point)
{
    QMenu *menu = createStandardContextMenu(point);
    if (mark < 0)
        return menu;
    QAction *first = menu->actions().value(0);
    const QString current = m_marks.textOf(mark);
    const int start = m_marks.startOf(mark);
    const QString source = m_marks.sourceOf(mark);
    // Found again by place: the text may have changed while the menu was open.
    const auto chooseAt = [this, start](const QString &candidate) {
        const qsizetype again = m_marks.markAt(start);
        if (again >= 0)
            m_marks.choose(again, candidate);
        return again >= 0;
    };
    for (const QString &candidate : m_marks.candidatesOf(mark)) {
        if (candidate == current)
            continue;
        auto *once = new QAction(QStringLiteral("改为 ") + candidate, menu); // owned by the menu
        connect(once, &QAction::triggered, this, [chooseAt, candidate] { chooseAt(candidate); });
        menu->insertAction(first, once);
        if (source.isEmpty())
            continue;
        auto *always = new QAction(QStringLiteral("总是改为 ") + candidate, menu); // the menu's
        always->setToolTip(QStringLiteral("以后转换“%1”时都改为“%2”").arg(source, candidate));
        connect(always, &QAction::triggered, this, [this, chooseAt, source, candidate] {
            if (chooseAt(candidate))
                emit correctionChosen(source, candidate);
        });
        menu->insertAction(first, always);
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

// From the keyboard (the menu key, Shift+F10) the menu is about the text cursor's place.
// The box's text first, then a dotted underline under each mark in the paragraphs in sight.
void MemoEdit::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (!m_marks.isShown() || m_marks.count() == 0)
        return;
    QPainter painter(viewport());
    QPen pen(BoxMarks::colour());
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    const QRectF area = event->rect();
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > area.bottom())
            break;
        if (block.isVisible() && bounds.bottom() >= area.top())
            drawMarks(painter, block, bounds);
    }
}

void MemoEdit::drawMarks(QPainter &painter, const QTextBlock &block, const QRectF &bounds) const
{
    const QTextLayout *layout = block.layout();
    const int blockStart = block.position();
    const int blockEnd = blockStart + block.length() - 1;
    for (qsizetype mark = m_marks.firstEndingAfter(blockStart);
         mark < m_marks.count() && m_marks.startOf(mark) < blockEnd; ++mark) {
        const int from = m_marks.startOf(mark) - blockStart;
        const int to = std::min(m_marks.endOf(mark), blockEnd) - blockStart;
        for (int index = 0; index < layout->lineCount(); ++index) {
            const QTextLine line = layout->lineAt(index);
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            if (to <= lineStart || from >= lineEnd)
                continue;
            const qreal left = line.cursorToX(std::max(from, lineStart));
            const qreal right = line.cursorToX(std::min(to, lineEnd));
            const qreal y = bounds.top() + line.y() + line.ascent() + 2.5;
            painter.drawLine(QPointF(bounds.left() + left, y), QPointF(bounds.left() + right, y));
        }
    }
}

void MemoEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const bool byKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QPoint point = byKeyboard ? cursorRect().center() : event->pos();
    const std::unique_ptr<QMenu> menu(
        contextMenuFor(byKeyboard ? markAtTextCursor() : markUnder(point), point));
    // From the keyboard, below the character, so the menu does not hide it.
    menu->exec(byKeyboard ? viewport()->mapToGlobal(cursorRect().bottomLeft())
                          : event->globalPos());
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, cursorRect().center(),
                               viewport()->mapToGlobal(cursorRect().center()));
        contextMenuEvent(&menu);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MemoEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

namespace
{

// The first local file a drag carries, or empty.
QString droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return QString();
}

} // namespace

void MemoEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void MemoEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void MemoEdit::dropEvent(QDropEvent *event)
{
    const QString file = droppedFile(event->mimeData());
    if (file.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    emit fileDropped(file);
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

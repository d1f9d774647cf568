#include "MemoEdit.h"

#include "BoxCharacters.h"
#include "BusyCursor.h"
#include "CursorParagraphLayout.h"
#include "ErrorBox.h"
#include "UndoBudget.h"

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
    new CursorParagraphLayout(*this); // owned as a child of the box
}

namespace
{

// The lines of a laid-out paragraph at `top` that the area from `areaTop` to `areaBottom`
// shows, as [first, end): found by halving, as a long paragraph has thousands of lines.
std::pair<int, int> linesInSight(const QTextLayout &layout, qreal top, qreal areaTop,
                                 qreal areaBottom)
{
    const auto firstBelow = [&layout, top](qreal y, bool byBottom) {
        int low = 0;
        int high = layout.lineCount();
        while (low < high) {
            const int middle = (low + high) / 2;
            const QTextLine line = layout.lineAt(middle);
            const qreal edge = top + line.y() + (byBottom ? line.height() : 0);
            if (edge < y)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    return {firstBelow(areaTop, true), firstBelow(areaBottom, false)};
}

} // namespace

// The character under the point, found on its line by its drawn extent: in a right-to-left
// paragraph the character left of a place between characters is the one after it, and a
// character with combining marks after it is one cluster, drawn as one.
qsizetype MemoEdit::markUnder(const QPoint &point) const
{
    if (!m_marks.isShown())
        return -1;
    const QTextBlock block = cursorForPosition(point).block();
    if (!block.isValid() || !block.layout())
        return -1;
    const QTextLayout &layout = *block.layout();
    const QPointF inBlock =
        QPointF(point) - blockBoundingGeometry(block).translated(contentOffset()).topLeft();
    const int index = linesInSight(layout, 0, inBlock.y(), inBlock.y()).first;
    if (index >= layout.lineCount())
        return -1;
    const QTextLine line = layout.lineAt(index);
    if (inBlock.y() < line.y())
        return -1;
    const int character = line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
    const int next = layout.nextCursorPosition(character);
    const qreal one = line.cursorToX(character);
    const qreal other = line.cursorToX(next);
    if (next <= character || inBlock.x() < std::min(one, other) ||
        inBlock.x() > std::max(one, other))
        return -1; // beside the line's text, under no character
    return m_marks.markAt(block.position() + character);
}

qsizetype MemoEdit::markAtTextCursor() const
{
    if (!m_marks.isShown())
        return -1;
    const int position = textCursor().position();
    const qsizetype after = m_marks.markAt(position);
    // Between two touching marks the one after the cursor wins.
    return after >= 0 ? after : m_marks.markAt(position - 1);
}

QMenu *MemoEdit::contextMenuAt(const QPoint &point)
{
    return contextMenuFor(markUnder(point), point);
}

QMenu *MemoEdit::contextMenuFor(qsizetype mark, const QPoint &point)
{
    QMenu *menu = createStandardContextMenu(point);
    // The menu's undo and redo take the same way as the keys.
    for (QAction *action : menu->actions()) {
        const bool isUndo = action->objectName() == QLatin1String("edit-undo");
        if (!isUndo && action->objectName() != QLatin1String("edit-redo"))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this,
                isUndo ? &MemoEdit::undoStep : &MemoEdit::redoStep);
    }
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
        // Handled either way, so the base class does not process the tooltip event too.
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
            drawMarks(painter, block, bounds, area);
    }
}

// Only the lines in sight, and only the marks on them: a paragraph of megabytes has hundreds of
// thousands of each, and this runs on every paint, cursor blinks included.
void MemoEdit::drawMarks(QPainter &painter, const QTextBlock &block, const QRectF &bounds,
                         const QRectF &area) const
{
    const QTextLayout &layout = *block.layout();
    const auto [firstLine, endLine] = linesInSight(layout, bounds.top(), area.top(), area.bottom());
    if (firstLine >= endLine)
        return;
    const int blockStart = block.position();
    const QTextLine last = layout.lineAt(endLine - 1);
    const int shownFrom = layout.lineAt(firstLine).textStart();
    const int shownTo = last.textStart() + last.textLength();
    for (qsizetype mark = m_marks.firstEndingAfter(blockStart + shownFrom);
         mark < m_marks.count() && m_marks.startOf(mark) < blockStart + shownTo; ++mark) {
        const int from = std::max(m_marks.startOf(mark) - blockStart, shownFrom);
        const int to = std::min(m_marks.endOf(mark) - blockStart, shownTo);
        for (int index = layout.lineForTextPosition(from).lineNumber();
             index >= 0 && index < endLine; ++index) {
            const QTextLine line = layout.lineAt(index);
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            if (lineStart >= to)
                break;
            if (from >= lineEnd)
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
    // exec returns only once the menu has closed, so the menu and its choices outlive the click
    // that triggers one.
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
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        const BusyCursor busy(stepsAreLong());
        QPlainTextEdit::keyPressEvent(event);
        m_marks.restoreForCurrentStep();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool MemoEdit::stepsAreLong()
{
    return BusyCursor::isLong(document()->characterCount()) ||
           BusyCursor::isLong(UndoBudget::of(*document()).largestStepUnits());
}

void MemoEdit::undoStep()
{
    const BusyCursor busy(stepsAreLong());
    undo();
    m_marks.restoreForCurrentStep();
}

void MemoEdit::redoStep()
{
    const BusyCursor busy(stepsAreLong());
    redo();
    m_marks.restoreForCurrentStep();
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

QMimeData *MemoEdit::createMimeDataFromSelection() const
{
    auto *data = new QMimeData; // handed to the caller, as Qt's own is
    data->setText(textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    return data;
}

void MemoEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    if (const qsizetype refused = firstCharacterABoxCannotHold(text); refused >= 0) {
        showErrorSentence(QStringLiteral("要粘贴的文字里有 %1，文本框无法原样保存这个字符，所以没有"
                                         "粘贴。")
                              .arg(describeCharacter(text, refused)));
        return;
    }
    const BusyCursor busy(BusyCursor::isLong(text.size()));
    QTextCursor cursor = textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    // A paste is a step the undo history holds, as a conversion is. Making room may start the
    // document afresh, which moves the cursor: it is put back.
    UndoBudget::of(*document())
        .makeRoomForReplacement(cursor.selectionEnd() - cursor.selectionStart(), text.size());
    cursor = QTextCursor(document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

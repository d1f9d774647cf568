#include "CursorParagraphLayout.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

CursorParagraphLayout::CursorParagraphLayout(QPlainTextEdit &box) : QObject(&box), m_box(box)
{
    // contentsChange comes before the document's layout lays the edited paragraph out again, so
    // the paragraph an edit lands in is kept from that layout on.
    connect(box.document(), &QTextDocument::contentsChange, this, &CursorParagraphLayout::follow);
    connect(&box, &QPlainTextEdit::cursorPositionChanged, this, &CursorParagraphLayout::follow);
    box.installEventFilter(this);
}

bool CursorParagraphLayout::isKeptAt(int position) const
{
    const QTextBlock block = m_box.document()->findBlock(position);
    return block.isValid() && block.layout()->cacheEnabled();
}

bool CursorParagraphLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        follow();
    else if (event->type() == QEvent::FocusOut)
        letGoOfKept();
    return QObject::eventFilter(watched, event);
}

void CursorParagraphLayout::follow()
{
    const QTextBlock current = m_box.textCursor().block();
    if (!m_box.hasFocus() || !current.isValid()) {
        letGoOfKept();
        return;
    }
    if (!m_kept.isNull() && m_kept.block() != current)
        letGoOfKept();
    // Also when the kept place holds a new paragraph (the box's text was replaced).
    current.layout()->setCacheEnabled(true);
    m_kept = QTextCursor(current);
}

void CursorParagraphLayout::letGoOfKept()
{
    if (m_kept.isNull())
        return;
    const QTextBlock kept = m_kept.block();
    if (kept.isValid())
        letGo(*kept.layout());
    m_kept = QTextCursor();
}

// Without its cache a layout frees its glyphs at the end of a paint: one that draws none of its
// lines (the clip lies above the first) frees them at once, though the paragraph may be out of
// sight and not painted again for a long time.
void CursorParagraphLayout::letGo(QTextLayout &layout)
{
    layout.setCacheEnabled(false);
    if (layout.lineCount() == 0)
        return;
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    const qreal above = layout.position().y() + layout.lineAt(0).y() - 2;
    layout.draw(&painter, QPointF(), {}, QRectF(0, above - 1, 1, 1));
}

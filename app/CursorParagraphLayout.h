#pragma once

#include <QObject>
#include <QTextCursor>

class QPlainTextEdit;
class QTextLayout;

// While a box has focus, keeps the shaped layout of the paragraph that holds its text cursor. Qt
// throws a paragraph's glyphs away after every layout and every paint, and the next cursor
// position, paint or blink shapes the whole paragraph again: in a paragraph of megabytes that is
// tens of milliseconds each time, several times for one typed key. Only that one paragraph is
// kept, and only while the box has focus: the one the cursor leaves is let go, so what stays held
// is what the paragraph's next layout needs anyway.
class CursorParagraphLayout : public QObject
{
    Q_OBJECT

public:
    explicit CursorParagraphLayout(QPlainTextEdit &box); // a child of the box

    // Whether the layout of the paragraph at `position` is kept.
    bool isKeptAt(int position) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void letGoOfKept();
    static void letGo(QTextLayout &layout);

    QPlainTextEdit &m_box;
    // At the start of the paragraph whose layout is kept; it moves with edits, as a cursor does.
    QTextCursor m_kept;
};

#pragma once

#include "BoxMarks.h"

#include <QPlainTextEdit>

class QPainter;
class QTextBlock;

// A plain-text box that also reports a double-click, after its usual word selection, pastes
// plain text straight into its document, and shows the places a conversion marked: their
// candidates as a tooltip, and in the context menu to choose from.
class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit MemoEdit(QWidget *parent = nullptr);

    BoxMarks &marks() { return m_marks; }
    // The mark over the character at a point of the viewport, or -1.
    qsizetype markUnder(const QPoint &point) const;
    // The mark over the character at the text cursor (after it, else before it), or -1.
    qsizetype markAtTextCursor() const;
    // The context menu the box shows at a point of the viewport; the caller owns it.
    QMenu *contextMenuAt(const QPoint &point);

signals:
    void doubleClicked();
    // The reader chose "总是改为": `chosen` replaced the mark, and is to be the conversion of
    // `source` from now on.
    void correctionChosen(const QString &source, const QString &chosen);
    // A file from the file manager was dropped on the box (its text is not inserted).
    void fileDropped(const QString &path);

protected:
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Shift+F10 opens the context menu, as the Menu key does; Ctrl+Z and its kin show the busy
    // cursor when the step is large.
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // QPlainTextEdit builds a whole second document of the text first, which doubles the time
    // of a large paste; the text goes in the same, paragraphs and line breaks alike.
    // Text holding a character the box cannot keep as it is (BoxCharacters.h) is refused with a
    // message.
    void insertFromMimeData(const QMimeData *source) override;
    // Copy, cut and drag give the characters exactly as the box holds them (Qt's own turns
    // U+00A0 into a space and U+2028 into a line feed); paragraphs end in '\n'.
    QMimeData *createMimeDataFromSelection() const override;

private:
    // Undo and redo, with the busy cursor where a step of the history is large.
    void undoStep();
    void redoStep();
    bool stepsAreLong();
    void drawMarks(QPainter &painter, const QTextBlock &block, const QRectF &bounds,
                   const QRectF &area) const;
    // The usual edit actions, after the other candidates of `mark` (none for -1).
    QMenu *contextMenuFor(qsizetype mark, const QPoint &point);

    BoxMarks &m_marks; // owned by this box
};

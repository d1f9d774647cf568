#pragma once

#include <QPlainTextEdit>

// A plain-text box that also reports a double-click, after its usual word selection, and pastes
// plain text straight into its document.
class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // QPlainTextEdit builds a whole second document of the text first, which doubles the time
    // of a large paste; the text goes in the same, paragraphs and line breaks alike.
    void insertFromMimeData(const QMimeData *source) override;
};

#pragma once

#include <QPlainTextEdit>

// A plain-text box that also reports a double-click, after its usual word selection.
class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

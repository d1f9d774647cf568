#include "BoxText.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

QString rawBoxText(const QPlainTextEdit &box)
{
    return box.document()->toRawText();
}

QString boxText(const QPlainTextEdit &box)
{
    return rawBoxText(box).replace(QChar::ParagraphSeparator, u'\n');
}

void replaceBoxText(QPlainTextEdit &box, const QString &text)
{
    QTextCursor cursor(box.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    // Show the new text from its beginning.
    cursor.movePosition(QTextCursor::Start);
    box.setTextCursor(cursor);
}

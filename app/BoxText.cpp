/*
 * Reads a box's text from its document and replaces it through a cursor, which keeps the
 * replacement undoable.
 */
#include "BoxText.h"

#include "UndoBudget.h"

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
    QTextDocument &document = *box.document();
    // Must come before the cursor is made and the edit block opened: making room may set the
    // document's text afresh and drop its history.
    UndoBudget::of(document).makeRoomForReplacement(document.characterCount(), text.size());
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    // Show the new text from its beginning.
    cursor.movePosition(QTextCursor::Start);
    box.setTextCursor(cursor);
}

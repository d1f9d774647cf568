#pragma once

#include <QString>

class QPlainTextEdit;

// The text of a box exactly as it holds it, paragraphs separated by U+2029. Unlike
// toPlainText() it keeps no-break spaces and line separators as they are.
QString rawBoxText(const QPlainTextEdit &box);

// rawBoxText with the paragraphs separated by '\n'.
QString boxText(const QPlainTextEdit &box);

// Replaces the whole text as one undoable step (setPlainText would drop the undo history);
// the box's UndoBudget bounds how many such steps the history keeps.
// '\n', CR LF and U+2029 in the text start new paragraphs.
void replaceBoxText(QPlainTextEdit &box, const QString &text);

#pragma once

#include <QString>
#include <QStringView>

// What a box holds exactly as it is given. Qt's text document keeps every character but three:
// U+2029 is its own paragraph break (it would come back as a line break), and U+FDD0 and U+FDD1
// mark the start and end of its frames (they would come back as line breaks too). Text holding one
// of them is refused, with a message that names it, rather than changed without a word.

// The index of the first character a box cannot hold as it is, or -1.
qsizetype firstCharacterABoxCannotHold(QStringView text);

// "U+2029（段落分隔符）": the character at `index`, for a message.
QString describeCharacter(QStringView text, qsizetype index);

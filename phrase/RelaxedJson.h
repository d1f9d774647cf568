#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace morvelle::phrase
{

// Configuration files may hold // and /* */ comments and a comma before a closing bracket or
// brace; Qt's JSON parser takes neither. Returns the text with each comment and each such comma
// blanked out, every other byte where it was, so an offset in the result is an offset in the
// file. An unterminated comment is left for the parser to report.
QByteArray blankJsonComments(QByteArrayView json);

} // namespace morvelle::phrase

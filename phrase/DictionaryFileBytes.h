#pragma once

#include <QByteArray>
#include <QString>

namespace morvelle::phrase
{

// The whole of a configuration's or a dictionary's file. Throws ConfigurationError naming it when
// it is missing, not a regular file, or cannot be read.
QByteArray readDictionaryFile(const QString &path);

} // namespace morvelle::phrase

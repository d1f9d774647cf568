#include "DictionaryFileBytes.h"

#include "ConfigurationError.h"

#include <QFile>
#include <QFileInfo>

namespace morvelle::phrase
{

QByteArray readDictionaryFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw ConfigurationError(path, 0, QStringLiteral("no such file"));
    // Looked at before it is opened: opening a FIFO would wait for a writer.
    if (!info.isFile())
        throw ConfigurationError(path, 0, QStringLiteral("is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigurationError(path, 0, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ConfigurationError(path, 0, file.errorString());
    return bytes;
}

} // namespace morvelle::phrase

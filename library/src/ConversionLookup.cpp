/*
 * Resolves the caller's name to a converter, asking the registry first and the disk only when no
 * listed conversion matches. The name handed back is the registry's id or the path exactly as
 * given.
 */
#include "ConversionLookup.h"

#include "CallFailure.h"
#include "morvelle.h"

#include <QFile>
#include <QFileInfo>

namespace morvelle::library
{

FoundConversion findConversionOrFile(const QByteArray &idOrPath, const ConversionOptions &options)
{
    if (const ConversionInfo *info = findConversion(QString::fromUtf8(idOrPath)))
        return {sharedConverter(info->id, options), info->id.toUtf8()};
    // File names use the platform's encoding, which need not be UTF-8.
    const QString path = QFile::decodeName(idOrPath);
    if (!idOrPath.isEmpty() && QFileInfo(path).isFile())
        return {loadConverterFile(path, options), idOrPath};
    throw CallFailure(MORVELLE_ERROR_CONFIGURATION,
                      QStringLiteral("unknown conversion '%1': neither a listed name (see "
                                     "morvelle_conversions()) nor a configuration file")
                          .arg(QString::fromUtf8(idOrPath)));
}

} // namespace morvelle::library

/*
 * Turns the name or path a user gives into a converter. The search stops at the first hit, and a
 * small helper carries along the first thing it met that exists but is no regular file, so that a
 * failed search can name it instead of calling the name unknown. Opening a conversion runs this
 * search first, then takes the shared converter of a listed hit or loads the file that was found.
 */
#include "ConversionLookup.h"

#include <QDir>
#include <QFileInfo>

namespace morvelle
{

namespace
{

// A name that exists but is no regular file: the first, for the message when nothing is found.
class Lookup
{
public:
    // True for a regular file (or a link to one); remembers anything else that exists.
    bool isRegularFile(const QString &path)
    {
        const QFileInfo info(path);
        if (info.isFile())
            return true;
        // exists() follows links, so a dangling link counts as missing there; isSymLink() still
        // catches it.
        if (m_notRegular.isEmpty() && (info.exists() || info.isSymLink()))
            m_notRegular = path;
        return false;
    }

    [[noreturn]] void fail(const QString &nameOrPath) const
    {
        if (!m_notRegular.isEmpty())
            throw ConversionNotFound(
                QStringLiteral("'%1' is not a regular file").arg(m_notRegular));
        throw ConversionNotFound(
            QStringLiteral("unknown configuration '%1' (use %2, or a configuration file)")
                .arg(nameOrPath, conversionNames()));
    }

private:
    QString m_notRegular;
};

} // namespace

ConversionSource findConversionSource(const QString &nameOrPath, const QStringList &searchFolders)
{
    Lookup lookup;
    if (!nameOrPath.isEmpty() && lookup.isRegularFile(nameOrPath))
        return {nullptr, nameOrPath};
    // A folder named s2t was only remembered above, so the listed s2t is still found.
    if (const ConversionInfo *listed = findConversion(nameOrPath))
        return {listed, {}};
    if (!nameOrPath.isEmpty()) {
        for (const QString &folder : searchFolders) {
            // With folders a and b, the name my is tried as a/my, a/my.json, b/my, then b/my.json.
            for (const QString &name : {nameOrPath, nameOrPath + QStringLiteral(".json")}) {
                const QString candidate = QDir(folder).filePath(name);
                if (lookup.isRegularFile(candidate))
                    return {nullptr, candidate};
            }
        }
    }
    lookup.fail(nameOrPath);
}

std::shared_ptr<const TextConverter> openConversion(const QString &nameOrPath,
                                                    const ConversionOptions &options)
{
    const ConversionSource source = findConversionSource(nameOrPath, options.searchFolders);
    // The listed pointer leads into the static list of conversions(), so it outlives the search.
    return source.listed ? sharedConverter(source.listed->id, options)
                         : loadConverterFile(source.file, options);
}

QString conversionNames()
{
    QStringList names;
    for (const ConversionInfo &info : conversions())
        names.append(info.id);
    return names.join(QStringLiteral(", "));
}

} // namespace morvelle

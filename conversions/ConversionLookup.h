#pragma once

#include "ConversionRegistry.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace morvelle
{

// What a conversion's name or a configuration's path leads to: a listed conversion or a file.
struct ConversionSource {
    const ConversionInfo *listed = nullptr; // set for a listed conversion
    QString file;                           // else the configuration file
};

// A name or path that leads nowhere, or to something that is not a regular file. The message
// says which, and lists the names there are.
class ConversionNotFound : public std::runtime_error
{
public:
    explicit ConversionNotFound(const QString &message) : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

// Where a conversion's name or path leads, in the reference converter's order:
//   1. a value that names an existing file is that file (relative to the current folder);
//   2. else a listed name, with or without ".json", regardless of case;
//   3. else NAME, then NAME.json, in each of `searchFolders` in turn;
// else ConversionNotFound. A folder or another file that is not a regular one is never taken;
// when nothing else is found it is reported as not a regular file.
ConversionSource findConversionSource(const QString &nameOrPath,
                                      const QStringList &searchFolders = {});

// The converter of what findConversionSource() finds, with `options` (whose search folders are
// the ones searched). Throws ConversionNotFound, or what loading the conversion throws.
std::shared_ptr<const TextConverter> openConversion(const QString &nameOrPath,
                                                    const ConversionOptions &options = {});

// Every listed id, as a hint: "jf, fj, s2t, …".
QString conversionNames();

} // namespace morvelle

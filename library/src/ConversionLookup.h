#pragma once

#include "ConversionRegistry.h"

#include <QByteArray>
#include <memory>

namespace morvelle::library
{

struct FoundConversion {
    std::shared_ptr<const TextConverter> converter;
    QByteArray name; // the listed id, or the path
};

// What morvelle-convert's -c finds for the same name: a listed conversion, else a
// configuration file. Throws CallFailure for neither, and the loaders' errors.
FoundConversion findConversionOrFile(const QByteArray &idOrPath, const ConversionOptions &options);

} // namespace morvelle::library

#pragma once

#include "PhraseConverter.h"
#include "TextConverter.h"

#include <QByteArray>
#include <memory>

// What morvelle_open() returns: the shared converter, and its phrase engine where it has one
// (for the marks' records). Immutable once made, so threads may share it.
struct morvelle_converter {
    std::shared_ptr<const morvelle::TextConverter> converter;
    std::shared_ptr<const morvelle::phrase::PhraseConverter> phrase; // null for character tables
    QByteArray name; // the listed id, or the configuration file's path as given
    int threads = 1; // that a long text may be converted on (MORVELLE_OPEN_PARALLEL)
};

namespace morvelle::library
{

// The converter behind a handle the caller passed; throws CallFailure for NULL.
const morvelle_converter &handle(const morvelle_converter *c);

} // namespace morvelle::library

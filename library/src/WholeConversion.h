#pragma once

#include "ConverterHandle.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <vector>

namespace morvelle::library
{

// The caller's text as a view; throws CallFailure for NULL with a length.
QByteArrayView callerText(const char *utf8, std::size_t length);

// The whole text converted; throws CallFailure with the offset of the first invalid byte.
QByteArray convertWhole(const morvelle_converter &c, QByteArrayView text,
                        ConversionDetails *details = nullptr);

// The whole text converted, in pieces to be joined: on the converter's threads where it has
// more than one (see convertInParts()).
std::vector<QByteArray> convertPieces(const morvelle_converter &c, QByteArrayView text);

// The --ambiguities records of the whole text; phrase-level converters only.
QByteArray ambiguityRecords(const morvelle_converter &c, QByteArrayView text);

// Throws CallFailure for a converter without a phrase engine (and so without records).
const std::shared_ptr<const phrase::PhraseConverter> &requirePhrase(const morvelle_converter &c);

} // namespace morvelle::library

#pragma once

#include "FileHandle.h"
#include "PartedConversion.h"
#include "PhraseConverter.h"

#include <memory>

namespace morvelle::cli
{

// The records of --ambiguities for a regular file, read from its start, made on several
// threads: the file is shared out in parts as convertInParts() shares it (cut where the
// converter says no phrase spans the cut), each part is converted apart, and one record writer
// goes through the file as writeAmbiguityRecords() does, taking the parts' results in turn
// instead of converting. So the records, their windows, the numbering of their sources and the
// first error are those of writeAmbiguityRecords() over the file. Memory: the results of a few
// parts a thread. Throws what writeAmbiguityRecords() throws.
void writeAmbiguityRecordsInParts(const std::shared_ptr<const phrase::PhraseConverter> &converter,
                                  const FileHandle &input, qint64 inputSize,
                                  const FileHandle &output, const PartSettings &settings);

} // namespace morvelle::cli

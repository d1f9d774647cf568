#pragma once

#include "AmbiguityRecordWriter.h"
#include "FileHandle.h"
#include "PhraseConverter.h"

#include <functional>
#include <memory>

namespace morvelle::cli
{

// The records of --ambiguities for inputs read in turn as one text, as `cat a b` would join
// them: one stream of sources and one end, whatever the files and however they are read.
// `input(k)` gives the k-th of `inputCount` inputs when its turn comes, open until the next call.
// Throws FileError for invalid UTF-8, naming the file and the byte's offset in it, after the
// records before it.
void writeAmbiguityRecords(const std::shared_ptr<const phrase::PhraseConverter> &converter,
                           std::size_t inputCount,
                           const std::function<const FileHandle &(std::size_t)> &input,
                           const FileHandle &output, qsizetype blockSize);
// The same through a writer given (one whose text is converted elsewhere).
void writeAmbiguityRecords(phrase::AmbiguityRecordWriter &writer, std::size_t inputCount,
                           const std::function<const FileHandle &(std::size_t)> &input,
                           const FileHandle &output, qsizetype blockSize);

} // namespace morvelle::cli

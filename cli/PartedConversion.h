#pragma once

#include "Encoding.h"
#include "FileHandle.h"
#include "TextConverter.h"

#include <memory>

namespace morvelle::cli
{

struct PartSettings {
    int threads = 1;
    qint64 partSize = qint64(1) << 20; // input bytes a part, before its cut is found
    qsizetype blockSize = 64 * 1024;   // read and converted at a time
    // A part's output held back past this goes out as soon as the parts before it have.
    qsizetype heldOutput = qsizetype(16) << 20;
};

// Converts a regular file, read from its start, on several threads. The input is shared out in
// parts, each cut near a multiple of the part size where the converter says a cut is safe
// (lastSafeCut()), or joined to the part before where it finds none; each part is converted by
// a StreamConverter of its own, and the outputs go out in order: each at its place, in parallel,
// into a regular file (from its position on, which ends after the output), one after the other
// into anything else. The output, and the first error with its offset, are those of one
// StreamConverter over the whole input; what lies past the size the file had at the start is
// read with the last part. Memory: per thread a block and one part's output (up to `heldOutput`).
// Throws StreamError (offsets in the whole input), FileError, BrokenPipe.
void convertInParts(const FileHandle &input, qint64 inputSize, const FileHandle &output,
                    std::shared_ptr<const TextConverter> converter, const Encoding &inputEncoding,
                    const Encoding &outputEncoding, const PartSettings &settings);

} // namespace morvelle::cli

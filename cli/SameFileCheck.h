#pragma once

#include "InputFile.h"

#include <QByteArray>
#include <vector>

namespace morvelle::cli
{

// Writing a file while reading it would destroy it, or convert the program's own output until
// the disk is full. A device (/dev/null, a terminal) or a socket may be both input and output:
// what is written there does not come back as what is read.

// -o naming an input: a usage error (--in-place is for that).
void refuseOutputFileAmongInputs(const QByteArray &output, const std::vector<InputFile> &inputs);
// Standard output appending to an input (`morvelle-convert f >> f`): a FileError, as for cat.
void refuseStandardOutputAmongInputs(int standardOutput, const std::vector<InputFile> &inputs);

} // namespace morvelle::cli

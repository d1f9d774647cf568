#pragma once

#include "RunCli.h"

#include <optional>

namespace morvelle::cli
{

// Descriptors 0, 1 and 2 that are closed when the program starts are opened on /dev/null, so
// that no file the program opens can take their number and be read as standard input or
// written as standard output. The streams returned say -1 for those, so that using one fails
// with EBADF as it would have. None (after a message) when /dev/null cannot be opened.
std::optional<CliStreams> claimStandardStreams();

} // namespace morvelle::cli

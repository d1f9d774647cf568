#pragma once

#include "Kernels.h"

namespace morvelle
{

// Which way a stream conversion goes (pathFor() decides, once): for tests that must know what
// they covered, and for diagnostics.
struct StreamRoute {
    enum class Path {
        Utf8Direct,     // UTF-8 to UTF-8 by the converter's UTF-8 conversion (Utf8DirectPath)
        CharacterTable, // one lookup a character (CharacterTablePath)
        Utf16Working,   // through Qt's decoder and UTF-16 (Utf16WorkingPath)
        Utf8Working,    // through UTF-8 (Utf8WorkingPath)
    };
    Path path = Path::Utf8Direct;
    // The kernels of its scans.
    Kernels kernels = Kernels::Scalar;

    bool operator==(const StreamRoute &) const = default;
};

} // namespace morvelle

#pragma once

#include <cstddef>
#include <string>

namespace morvelle
{

// Reads a case of the C interface from arbitrary bytes and checks that a stream fed the text in
// pieces, taking output between them, gives what one call gives: the same bytes, or the same
// error at the same byte offset, with the conversion of what comes before it taken out of the
// stream; that the caller's-buffer call and the marked call agree with it, every mark inside
// the text and showing its first candidate. Returns an empty string when all holds, else what
// differs.
//
// The first byte picks the conversion (the listed ones in turn, its top bit aside) and, by its
// top bit, the --ambiguities records instead of the text for a phrase-level one; the next two
// give the pieces' sizes, used in turn (0 feeds an empty piece; two zeros, the text as one
// piece); the rest is the text.
std::string checkLibraryCase(const unsigned char *data, std::size_t size);

} // namespace morvelle

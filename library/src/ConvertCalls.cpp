// morvelle_convert(), morvelle_convert_into(), morvelle_convert_marked(),
// morvelle_ambiguity_records().

#include "CallFailure.h"
#include "MarkedTextBlock.h"
#include "ReturnedBlock.h"
#include "WholeConversion.h"
#include "morvelle.h"

#include <cstring>
#include <new>
#include <thread>
#include <vector>

using namespace morvelle;
using namespace morvelle::library;

namespace
{

std::size_t totalSize(const std::vector<QByteArray> &pieces)
{
    std::size_t size = 0;
    for (const QByteArray &piece : pieces)
        size += static_cast<std::size_t>(piece.size());
    return size;
}

// The pieces one after the other at `out`, and a NUL; each on a thread of its own where they
// are several (the pieces of a text converted on threads, whose copy would be their last step
// on one).
void copyPieces(const std::vector<QByteArray> &pieces, char *out)
{
    // Each jthread joins when this vector is destroyed, so the function does not return before
    // every byte is copied, and the references to `pieces` stay valid for the threads.
    std::vector<std::jthread> copies;
    char *at = out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const QByteArray &piece = pieces[k];
        // The last piece is copied on the calling thread, so a single piece starts no thread.
        if (k + 1 < pieces.size())
            copies.emplace_back([&piece, at] {
                std::memcpy(at, piece.constData(), static_cast<std::size_t>(piece.size()));
            });
        else
            std::memcpy(at, piece.constData(), static_cast<std::size_t>(piece.size()));
        // `at` is captured by value above, so moving it on does not disturb a copy already
        // started. Pieces of 3, 5 and 2 bytes go to offsets 0, 3 and 8, with the NUL at 10; no two
        // writes overlap.
        at += piece.size();
    }
    *at = '\0';
}

char *returnedPieces(const std::vector<QByteArray> &pieces, size_t *out_length)
{
    const std::size_t size = totalSize(pieces);
    // One byte more than the text, for the NUL copyPieces() writes even when there are no pieces.
    auto *text = static_cast<char *>(allocateBlock(size + 1));
    if (!text)
        throw std::bad_alloc();
    copyPieces(pieces, text);
    // Reached only on success: after a failure the caller's length is left as it was.
    if (out_length)
        *out_length = size;
    return text;
}

char *returnedText(const QByteArray &bytes, size_t *out_length)
{
    char *text = copyText(bytes);
    // guarded() turns this into a NULL return with the out-of-memory message.
    if (!text)
        throw std::bad_alloc();
    if (out_length)
        *out_length = static_cast<size_t>(bytes.size());
    return text;
}

} // namespace

extern "C" {

char *morvelle_convert(morvelle_converter *c, const char *utf8, size_t length, size_t *out_length,
                       char **error)
{
    return guarded(error, static_cast<char *>(nullptr), [&] {
        return returnedPieces(convertPieces(handle(c), callerText(utf8, length)), out_length);
    });
}

int morvelle_convert_into(morvelle_converter *c, const char *utf8, size_t length, char *out,
                          size_t capacity, size_t *out_length, char **error)
{
    return guardedStatus(error, [&] {
        // Required here, though optional in morvelle_convert(), because it also carries the size
        // needed when the buffer is too small.
        requireArgument(out_length, "out_length");
        // A NULL buffer with capacity 0 is allowed, which lets a caller ask for the size first.
        // That query still runs the whole conversion.
        if (capacity > 0)
            requireArgument(out, "the output buffer");
        const std::vector<QByteArray> pieces = convertPieces(handle(c), callerText(utf8, length));
        const std::size_t size = totalSize(pieces);
        *out_length = size;
        // Equality fails too, as the NUL needs a byte: 10 bytes of output need a capacity of 11,
        // and empty output needs 1. The length is stored before this throw so that the caller can
        // allocate and call again.
        if (capacity <= size)
            throw CallFailure(MORVELLE_ERROR_BUFFER_TOO_SMALL,
                              QStringLiteral("the output needs %1 bytes and a NUL; the buffer "
                                             "holds %2")
                                  .arg(size)
                                  .arg(capacity));
        copyPieces(pieces, out);
    });
}

morvelle_marked_text *morvelle_convert_marked(morvelle_converter *c, const char *utf8,
                                              size_t length, char **error)
{
    return guarded(error, static_cast<morvelle_marked_text *>(nullptr), [&] {
        ConversionDetails details;
        // Set before the call, since convertWhole() receives the request and hands back the marks
        // through the same object.
        details.wantMarks = true;
        const QByteArray text = convertWhole(handle(c), callerText(utf8, length), &details);
        return makeMarkedTextBlock(text, details.marks);
    });
}

char *morvelle_ambiguity_records(morvelle_converter *c, const char *utf8, size_t length,
                                 size_t *out_length, char **error)
{
    return guarded(error, static_cast<char *>(nullptr), [&] {
        return returnedText(ambiguityRecords(handle(c), callerText(utf8, length)), out_length);
    });
}

} // extern "C"

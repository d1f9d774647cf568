// morvelle_stream_open(), _feed(), _take(), _finish(), _close().

#include "CallFailure.h"
#include "PieceStream.h"
#include "ReturnedBlock.h"
#include "WholeConversion.h"
#include "morvelle.h"

#include <new>

using namespace morvelle;
using namespace morvelle::library;

struct morvelle_stream {
    PieceStream stream;
};

namespace
{

PieceStream &streamOf(morvelle_stream *s)
{
    // Throws for NULL, so it is called inside the guarded lambdas.
    requireArgument(s, "the stream");
    return s->stream;
}

} // namespace

extern "C" {

morvelle_stream *morvelle_stream_open(morvelle_converter *c, unsigned flags, char **error)
{
    return guarded(error, static_cast<morvelle_stream *>(nullptr), [&] {
        // Checked before the converter, so unknown flags are what a call reports even when `c` is
        // NULL as well.
        if (flags & ~MORVELLE_STREAM_RECORDS)
            throw usageFailure(QStringLiteral("unknown flags 0x%1 for morvelle_stream_open()")
                                   .arg(flags & ~MORVELLE_STREAM_RECORDS, 0, 16));
        // Records need a phrase engine: for a character table the PieceStream constructor throws,
        // so the failure comes at opening and not at the first feed.
        const auto output = (flags & MORVELLE_STREAM_RECORDS) ? PieceStream::Output::Records
                                                              : PieceStream::Output::Text;
        // The caller owns it until morvelle_stream_close().
        return std::make_unique<morvelle_stream>(morvelle_stream{PieceStream(handle(c), output)})
            .release();
    });
}

int morvelle_stream_feed(morvelle_stream *s, const char *utf8, size_t length, char **error)
{
    // A piece may end in the middle of a character; the stream keeps the tail for the next one.
    // Once invalid input has stopped the stream, further feeds fail with the earlier message.
    return guardedStatus(error, [&] { streamOf(s).feed(callerText(utf8, length)); });
}

char *morvelle_stream_take(morvelle_stream *s, size_t *out_length, char **error)
{
    return guarded(error, static_cast<char *>(nullptr), [&] {
        // Taking is not refused after a failure or the end, so what was converted before an
        // invalid byte can still be fetched.
        PieceStream &stream = streamOf(s);
        char *text = copyText(stream.output());
        if (!text)
            throw std::bad_alloc(); // the output stays, for a take when there is memory again
        // The length leaves out the NUL, and has to be read before dropOutput() sets it to 0.
        if (out_length)
            *out_length = static_cast<size_t>(stream.output().size());
        stream.dropOutput();
        return text;
    });
}

int morvelle_stream_finish(morvelle_stream *s, char **error)
{
    // Converts the tail still held back, so one more take is needed afterwards. A second finish
    // fails.
    return guardedStatus(error, [&] { streamOf(s).finish(); });
}

void morvelle_stream_close(morvelle_stream *s)
{
    // Output not yet taken goes with the stream; NULL does nothing.
    std::unique_ptr<morvelle_stream>{s};
}

} // extern "C"

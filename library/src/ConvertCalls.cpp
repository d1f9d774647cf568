// morvelle_convert(), morvelle_convert_into(), morvelle_convert_marked(),
// morvelle_ambiguity_records().

#include "CallFailure.h"
#include "MarkedTextBlock.h"
#include "ReturnedBlock.h"
#include "WholeConversion.h"
#include "morvelle.h"

#include <cstring>
#include <new>

using namespace morvelle;
using namespace morvelle::library;

namespace
{

char *returnedText(const QByteArray &bytes, size_t *out_length)
{
    char *text = copyText(bytes);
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
        return returnedText(convertWhole(handle(c), callerText(utf8, length)), out_length);
    });
}

int morvelle_convert_into(morvelle_converter *c, const char *utf8, size_t length, char *out,
                          size_t capacity, size_t *out_length, char **error)
{
    return guardedStatus(error, [&] {
        requireArgument(out_length, "out_length");
        if (capacity > 0)
            requireArgument(out, "the output buffer");
        const QByteArray converted = convertWhole(handle(c), callerText(utf8, length));
        const auto size = static_cast<size_t>(converted.size());
        *out_length = size;
        if (capacity <= size)
            throw CallFailure(MORVELLE_ERROR_BUFFER_TOO_SMALL,
                              QStringLiteral("the output needs %1 bytes and a NUL; the buffer "
                                             "holds %2")
                                  .arg(size)
                                  .arg(capacity));
        std::memcpy(out, converted.constData(), size);
        out[size] = '\0';
    });
}

morvelle_marked_text *morvelle_convert_marked(morvelle_converter *c, const char *utf8,
                                              size_t length, char **error)
{
    return guarded(error, static_cast<morvelle_marked_text *>(nullptr), [&] {
        ConversionDetails details;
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

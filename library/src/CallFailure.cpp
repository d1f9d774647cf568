/*
 * Turns failures inside the C calls into a status code and a message the caller owns. Argument
 * checks and the UTF-8 check raise CallFailure, which carries its own code and offset; other
 * exceptions get their code from the handler that catches them. guarded() and guardedStatus() call
 * reportCurrentException() from their catch blocks, so the mapping from exception type to code is
 * kept in one place.
 */
#include "CallFailure.h"

#include "ConfigurationError.h"
#include "ConversionLookup.h"
#include "DictionaryError.h"
#include "Encoding.h"
#include "ReturnedBlock.h"
#include "StreamError.h"
#include "morvelle.h"

#include <new>

namespace morvelle::library
{

namespace
{

void setMessage(char **error, int code, const char *message, std::int64_t offset = -1) noexcept
{
    if (!error)
        return;
    *error = copyText(QByteArrayView(message), code, offset);
    // A null from copyText() means the message could not be allocated, so the out-of-memory
    // message takes its place.
    if (!*error)
        *error = outOfMemoryMessage();
}

} // namespace

CallFailure invalidUtf8At(QByteArrayView text, qsizetype at, std::int64_t start)
{
    // With `start` 4096 and `at` 10 the reported offset is 4106, while the bad bytes are still
    // read from `text` at 10.
    const std::int64_t offset = start + at;
    return CallFailure(MORVELLE_ERROR_INVALID_UTF8,
                       StreamError::invalidInput(QStringLiteral("UTF-8"), offset,
                                                 Encoding::utf8().badSequence(text.sliced(at)))
                           .message(),
                       offset);
}

CallFailure usageFailure(const QString &message)
{
    return CallFailure(MORVELLE_ERROR_USAGE, message);
}

int reportCurrentException(char **error) noexcept
{
    // The bare throw raises the exception in flight again so that the handlers can sort it by
    // type; with none in flight it would end the process. CallFailure must stay ahead of
    // std::exception, its base, or its code and offset would be lost.
    try {
        throw;
    } catch (const CallFailure &failure) {
        setMessage(error, failure.code(), failure.what(), failure.offset());
        return failure.code();
    } catch (const ConversionNotFound &failure) {
        setMessage(error, MORVELLE_ERROR_CONFIGURATION, failure.what());
        return MORVELLE_ERROR_CONFIGURATION;
    } catch (const phrase::ConfigurationError &failure) {
        setMessage(error, MORVELLE_ERROR_CONFIGURATION, failure.what());
        return MORVELLE_ERROR_CONFIGURATION;
    } catch (const DictionaryError &failure) {
        setMessage(error, MORVELLE_ERROR_CONFIGURATION, failure.what());
        return MORVELLE_ERROR_CONFIGURATION;
    } catch (const std::bad_alloc &) {
        if (error)
            *error = outOfMemoryMessage();
        return MORVELLE_ERROR_OUT_OF_MEMORY;
    } catch (const std::exception &failure) {
        setMessage(error, MORVELLE_ERROR_INTERNAL, failure.what());
        return MORVELLE_ERROR_INTERNAL;
    } catch (...) {
        setMessage(error, MORVELLE_ERROR_INTERNAL, "unexpected failure inside libmorvelle");
        return MORVELLE_ERROR_INTERNAL;
    }
}

void requireArgument(const void *argument, const char *name)
{
    if (!argument)
        throw usageFailure(QStringLiteral("%1 is NULL").arg(QLatin1String(name)));
}

void requireText(const char *utf8, std::size_t length)
{
    if (!utf8 && length > 0)
        throw usageFailure(QStringLiteral("the text is NULL but its length is %1").arg(length));
}

} // namespace morvelle::library

#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace morvelle::library
{

// A failure the library reports itself (a NULL argument, invalid input), with its kind.
class CallFailure : public std::runtime_error
{
public:
    CallFailure(int code, const QString &message, std::int64_t offset = -1)
        : std::runtime_error(message.toStdString()), m_code(code), m_offset(offset)
    {
    }

    int code() const { return m_code; }
    std::int64_t offset() const { return m_offset; }

private:
    int m_code;
    std::int64_t m_offset;
};

// The invalid UTF-8 at `text[at]`, shown with its bytes as morvelle-convert shows them; the
// offset reported counts from `start`, where `text` begins in the caller's input.
CallFailure invalidUtf8At(QByteArrayView text, qsizetype at, std::int64_t start = 0);
CallFailure usageFailure(const QString &message);

// Sets *error (when `error` is not null) to the message of the exception being handled, and
// returns its kind. Only inside a catch block.
int reportCurrentException(char **error) noexcept;

// Runs `work`, which returns a value; any exception becomes `onFailure` and a message. The C
// functions are built on these, so no exception ever reaches a C caller.
template <typename Result, typename Work>
Result guarded(char **error, Result onFailure, Work &&work) noexcept
{
    if (error)
        *error = nullptr;
    try {
        return work();
    } catch (...) {
        reportCurrentException(error);
        return onFailure;
    }
}

// As guarded() for work that returns nothing: MORVELLE_OK, or the failure's kind.
template <typename Work> int guardedStatus(char **error, Work &&work) noexcept
{
    if (error)
        *error = nullptr;
    try {
        work();
        return 0;
    } catch (...) {
        return reportCurrentException(error);
    }
}

// Throws CallFailure when a pointer the call needs is null.
void requireArgument(const void *argument, const char *name);
// Text may be NULL only when it is empty.
void requireText(const char *utf8, std::size_t length);

} // namespace morvelle::library

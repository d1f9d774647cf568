/*
 * Holds the result of a conversion as one value, whether bytes or error, so that two runs can be
 * compared and a mismatch printed.
 */
#pragma once

#include "StreamError.h"

#include <QByteArray>
#include <QString>
#include <variant>

namespace morvelle
{

// What a stream conversion gave: its bytes, or the error it ended with.
using Outcome = std::variant<QByteArray, StreamError>;

inline QString describe(const Outcome &outcome)
{
    if (const auto *error = std::get_if<StreamError>(&outcome))
        return QStringLiteral("error \"%1\"").arg(error->message());
    // Gives the full size but at most the first 48 bytes, as 96 hex digits, so two long outputs
    // that differ later can print alike.
    return QStringLiteral("%1 bytes %2")
        .arg(std::get<QByteArray>(outcome).size())
        .arg(QString::fromLatin1(std::get<QByteArray>(outcome).left(48).toHex()));
}

inline bool sameError(const StreamError &a, const StreamError &b)
{
    return a.kind() == b.kind() && a.encoding() == b.encoding() &&
           a.byteOffset() == b.byteOffset() && a.codePoint() == b.codePoint() &&
           a.message() == b.message();
}

inline bool sameOutcome(const Outcome &a, const Outcome &b)
{
    // Must come first: past it both hold the same alternative, so the std::get on b cannot throw.
    if (a.index() != b.index())
        return false;
    if (const auto *error = std::get_if<StreamError>(&a))
        return sameError(*error, std::get<StreamError>(b));
    return std::get<QByteArray>(a) == std::get<QByteArray>(b);
}

} // namespace morvelle

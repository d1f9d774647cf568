/*
 * Ties each conversion direction to its dictionary's name; a value other than
 * SimplifiedToTraditional falls through to "FJ".
 */
#pragma once

#include <QString>

namespace morvelle
{

enum class Direction {
    SimplifiedToTraditional, // dictionary "JF"
    TraditionalToSimplified, // dictionary "FJ"
};

inline QString dictionaryName(Direction direction)
{
    return direction == Direction::SimplifiedToTraditional ? QStringLiteral("JF")
                                                           : QStringLiteral("FJ");
}

} // namespace morvelle

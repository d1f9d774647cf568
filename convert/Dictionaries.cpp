/*
 * Keeps one loaded dictionary per direction for the whole program, and holds a failed load as a
 * stored exception to be thrown again at each request for that direction.
 */
#include "Dictionaries.h"

#include <exception>
#include <optional>

namespace morvelle
{

namespace
{

struct LoadedDictionary {
    std::optional<Dictionary> dictionary;
    std::exception_ptr error;
};

// Nothing may escape from here: a static whose initialiser throws counts as uninitialised, and the
// load would run again on the next call.
LoadedDictionary loadEmbedded(Direction direction)
{
    try {
        return {Dictionary::fromResource(dictionaryName(direction)), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

} // namespace

const Dictionary &sharedDictionary(Direction direction)
{
    // Function-local statics: thread-safe, loaded on first use only.
    static const LoadedDictionary simplifiedToTraditional =
        loadEmbedded(Direction::SimplifiedToTraditional);
    // The first call loads both directions, whichever was asked for.
    static const LoadedDictionary traditionalToSimplified =
        loadEmbedded(Direction::TraditionalToSimplified);

    const LoadedDictionary &loaded = direction == Direction::SimplifiedToTraditional
                                         ? simplifiedToTraditional
                                         : traditionalToSimplified;
    if (loaded.error)
        std::rethrow_exception(loaded.error);
    return *loaded.dictionary;
}

} // namespace morvelle

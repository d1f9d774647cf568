/*
 * Loads the two embedded character dictionaries on demand and hands out shared references to them.
 * A load failure is caught and stored in place of the dictionary, so the static still counts as
 * initialised and later calls rethrow the same error instead of reading the resource again.
 */
#include "CharacterDictionaries.h"

#include <exception>
#include <optional>
#include <stdexcept>

namespace morvelle
{

namespace
{

struct LoadedDictionary {
    std::optional<CharacterDictionary> dictionary;
    std::exception_ptr error;
};

LoadedDictionary loadEmbedded(const QString &name)
{
    try {
        return {CharacterDictionary::fromResource(name), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

const LoadedDictionary &loaded(const QString &name)
{
    // Function-local statics: thread-safe, loaded on first use only.
    if (name == QLatin1String("JF")) {
        // Each name needs its own static, since an initialiser runs once and would ignore a later
        // name.
        static const LoadedDictionary simplifiedToTraditional = loadEmbedded(name);
        return simplifiedToTraditional;
    }
    if (name == QLatin1String("FJ")) {
        static const LoadedDictionary traditionalToSimplified = loadEmbedded(name);
        return traditionalToSimplified;
    }
    throw std::invalid_argument("no built-in character dictionary " + name.toStdString());
}

} // namespace

const CharacterDictionary &sharedCharacterDictionary(const QString &name)
{
    const LoadedDictionary &dictionary = loaded(name);
    if (dictionary.error)
        std::rethrow_exception(dictionary.error);
    return *dictionary.dictionary;
}

} // namespace morvelle

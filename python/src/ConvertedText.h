#pragma once

#include "Owned.h"
#include "morvelle.h"

#include <cstddef>

// A text converted into a buffer the calling thread keeps for its next call: a long output in
// pages mapped afresh each time cost more than the conversion's copy into pages in use. Read it
// before anything can run Python code on the thread (which might convert again).
struct ConvertedText {
    const char *bytes = nullptr; // nullptr where the conversion failed
    std::size_t size = 0;
    Owned<char> owned; // where the library's own buffer holds it (no memory for the kept one)

    explicit operator bool() const { return bytes != nullptr; }
};

// morvelle_convert_into() the thread's buffer, grown to a guess of the output's size; an output
// longer than the guess is converted again into a buffer of its size. Needs no GIL. A failure
// sets *error as the library does.
ConvertedText convertIntoKept(morvelle_converter *converter, const char *utf8, std::size_t size,
                              char **error) noexcept;

// Lets go of the thread's buffer where it grew past kKeptMaximum; call once the output is read.
void releaseKeptOutputIfLarge();

#pragma once

namespace morvelle::phrase
{

// A hint that `address` will be read soon. A loop that reads data in an order of its own (the
// nodes of a trie breadth first, the keys of a file by their ids) asks for what it needs a few
// rounds ahead, so that its waits for memory overlap instead of coming one after another.
inline void prefetch(const void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

} // namespace morvelle::phrase

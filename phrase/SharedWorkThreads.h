#pragma once

#include <QThread>

#include <algorithm>
#include <cstddef>

namespace morvelle::phrase
{

// Threads for the work of reading or compiling a large dictionary, of `items` keys or nodes:
// one below the size where sharing pays, else a few (the work waits on memory, not on cores).
inline int sharedWorkThreads(std::size_t items)
{
    constexpr std::size_t kSmallestShared = 1 << 16;
    constexpr int kMostThreads = 4;
    if (items < kSmallestShared)
        return 1;
    return std::clamp(QThread::idealThreadCount(), 1, kMostThreads);
}

} // namespace morvelle::phrase

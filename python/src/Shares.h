#pragma once

#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

// Work on a long text shared out between threads (Converter(parallel=True)); with one share it
// runs on the calling thread alone.

// Strs from this many characters on are shared out, and UTF-8 from this many bytes on.
constexpr std::size_t kSharedCharacters = std::size_t(1) << 20;
constexpr std::size_t kSharedBytes = std::size_t(4) << 20;

// The threads this process may run on at once (its CPU affinity), at least 1.
int usableThreads();

// Runs work(k) for k in [0, shares), each on a thread of its own but the first, which runs on
// the calling one. Throws what starting a thread throws, or the first share's exception.
template <typename Work> void onThreads(int shares, Work &&work)
{
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(shares));
    const auto share = [&](int k) {
        try {
            work(k);
        } catch (...) {
            failures[std::size_t(k)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> started;
        for (int k = 1; k < shares; ++k)
            started.emplace_back(share, k);
        share(0);
    }
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// Where each of `shares` near equal shares of `count` starts, and `count` last.
std::vector<std::size_t> equalShares(std::size_t count, int shares);

// The same for UTF-8: each share starts at a character.
std::vector<std::size_t> utf8Shares(const unsigned char *bytes, std::size_t size, int shares);

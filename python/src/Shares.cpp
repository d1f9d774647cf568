/*
 * Counts the usable processors and cuts a length into contiguous shares, given as ascending
 * offsets with the end last.
 */
#include "Shares.h"

#include <algorithm>
#include <sched.h>

int usableThreads()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

std::vector<std::size_t> equalShares(std::size_t count, int shares)
{
    std::vector<std::size_t> starts;
    for (int k = 0; k <= shares; ++k)
        starts.push_back(count * std::size_t(k) / std::size_t(shares));
    return starts;
}

std::vector<std::size_t> utf8Shares(const unsigned char *bytes, std::size_t size, int shares)
{
    std::vector<std::size_t> starts = equalShares(size, shares);
    for (std::size_t k = 1; k + 1 < starts.size(); ++k) {
        std::size_t &at = starts[k];
        // The start before may have moved past this one; two three-byte characters in four shares
        // give 0, 3, 3, 6, 6.
        at = std::max(at, starts[k - 1]);
        while (at < size && (bytes[at] & 0xC0) == 0x80)
            ++at;
    }
    return starts;
}

/*
 * Checks the three standard descriptors, plugs each closed one with /dev/null and tells the caller
 * which ones were closed.
 */
#include "StandardStreams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace morvelle::cli
{

namespace
{

bool isOpen(int fd)
{
    // Only EBADF means closed; any other failure counts as open.
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Open takes the lowest free number, which is `fd` once those below it are open.
bool fillWithNull(int fd)
{
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened == fd)
        return true;
    const std::string message =
        std::string("morvelle-convert: cannot open /dev/null: ") + std::strerror(errno) + '\n';
    (void)::write(STDERR_FILENO, message.data(), message.size());
    return false;
}

} // namespace

std::optional<CliStreams> claimStandardStreams()
{
    CliStreams streams;
    // Ascending order matters: with 0 and 1 both closed, the first open gets 0 and the next gets
    // 1. Filling 1 first would get 0 and fail the check in fillWithNull.
    for (int *stream : {&streams.in, &streams.out, &streams.err}) {
        if (isOpen(*stream))
            continue;
        if (!fillWithNull(*stream))
            return std::nullopt;
        *stream = -1;
    }
    return streams;
}

} // namespace morvelle::cli

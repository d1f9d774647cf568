#pragma once

#include <cstddef>

namespace morvelle::cli
{

// Removes the temporary file of an unfinished output when a signal would end the program (every
// such signal but SIGKILL, which cannot be caught, and SIGPIPE, which main() turns into an error
// of the write), then dies of the same signal, so the shell sees 128 + N. A signal ignored when
// the program started, as under nohup, stays ignored. The path lives in a static buffer because a
// signal handler may touch nothing else.
namespace SignalCleanup
{

void install();
// Remembers the one temporary file that exists now (a path longer than the buffer is not kept).
void arm(const char *path);
void disarm();

// While a file is mapped at [start, start + length), a bus error there means it became shorter
// than the mapping: the temporary file goes, `message` (which must outlive the watch) goes to
// standard error, and the program exits with status 1.
void watchMapping(const void *start, std::size_t length, const char *message,
                  std::size_t messageLength);
void unwatchMapping();

// While one lives, those signals wait, so a rename and the disarm that follows cannot be split.
class Deferral
{
public:
    Deferral();
    ~Deferral();
    Deferral(const Deferral &) = delete;
    Deferral &operator=(const Deferral &) = delete;
};

} // namespace SignalCleanup

} // namespace morvelle::cli

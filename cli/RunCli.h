#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <unistd.h>

namespace morvelle::cli
{

// The descriptors the program talks through; tests hand in their own. -1 is a stream that was
// closed when the program started: reading or writing it fails with EBADF.
struct CliStreams {
    int in = STDIN_FILENO;
    int out = STDOUT_FILENO;
    int err = STDERR_FILENO;
};

struct CliSettings {
    // Bytes converted at a time. Memory stays flat at a few times this and one window of a mapped
    // file (InputBlocks), whatever the input's size.
    qsizetype blockSize = 64 * 1024;
    // Without --jobs, a regular file of this size or more is converted on every core; the input
    // is shared out in parts of about `partSize` bytes (PartedConversion).
    qint64 threadedFrom = qint64(32) << 20;
    qint64 partSize = qint64(1) << 20;
    qsizetype heldPartOutput = qsizetype(16) << 20;
};

// Returned when standard output's reader went away; main() then dies quietly of SIGPIPE.
inline constexpr int kExitBrokenPipe = 128 + 13;

// The whole program: `arguments` starts with the program's name, each argument the bytes the
// program was given (file names are bytes, not always UTF-8). Returns the exit status: 0 success,
// 1 a failure of input, output or conversion, 2 a usage error.
int runCli(const QList<QByteArray> &arguments, const CliStreams &streams = {},
           const CliSettings &settings = {});
// The same for arguments held as text, each encoded as Qt encodes file names.
int runCli(const QStringList &arguments, const CliStreams &streams = {},
           const CliSettings &settings = {});

} // namespace morvelle::cli

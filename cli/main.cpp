#include "Kernels.h"
#include "RunCli.h"
#include "SignalCleanup.h"
#include "StandardStreams.h"

#include <QByteArray>
#include <QList>
#include <csignal>

int main(int argc, char *argv[])
{
    const std::optional<morvelle::cli::CliStreams> streams = morvelle::cli::claimStandardStreams();
    if (!streams)
        return 1;
    morvelle::useKernelsFromEnvironmentOrExit("morvelle-convert");
    // A closed pipe shows up as EPIPE on write, where the program can stop cleanly.
    std::signal(SIGPIPE, SIG_IGN);
    morvelle::cli::SignalCleanup::install();

    QList<QByteArray> arguments; // bytes: a file name need not be UTF-8
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    const int status = morvelle::cli::runCli(arguments, *streams);
    if (status == morvelle::cli::kExitBrokenPipe) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    return status;
}

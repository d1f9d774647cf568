#include "SignalCleanup.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace morvelle::cli::SignalCleanup
{

namespace
{

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

char g_pendingPath[4096];
volatile sig_atomic_t g_armed = 0;

extern "C" void removePendingAndDie(int signalNumber)
{
    if (g_armed)
        unlink(g_pendingPath);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

sigset_t cleanupSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : kSignals)
        sigaddset(&set, signalNumber);
    return set;
}

} // namespace

void install()
{
    struct sigaction action = {};
    action.sa_handler = removePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals)
        sigaction(signalNumber, &action, nullptr);
}

void arm(const char *path)
{
    g_armed = 0;
    if (std::strlen(path) >= sizeof g_pendingPath)
        return;
    std::strcpy(g_pendingPath, path);
    g_armed = 1;
}

void disarm()
{
    g_armed = 0;
}

Deferral::Deferral()
{
    const sigset_t set = cleanupSignals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

Deferral::~Deferral()
{
    const sigset_t set = cleanupSignals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace morvelle::cli::SignalCleanup

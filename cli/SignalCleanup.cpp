#include "SignalCleanup.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace morvelle::cli::SignalCleanup
{

namespace
{

// Those whose default action ends the program; the real-time ones are added at run time.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

char g_pendingPath[4096];
volatile sig_atomic_t g_armed = 0;
// The mapped input being read, if any, and what to say when it shrinks.
const char *volatile g_mappedStart = nullptr;
volatile std::size_t g_mappedLength = 0;
const char *volatile g_shrinkMessage = nullptr;
volatile std::size_t g_shrinkMessageLength = 0;
// What each signal did before install(): restored before dying, so a debugger's or a
// sanitizer's handler still sees the signal.
struct sigaction g_previous[NSIG];

sigset_t endingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : kEndingSignals)
        sigaddset(&set, signalNumber);
#ifdef SIGRTMIN
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        sigaddset(&set, signalNumber);
#endif
    return set;
}

// A fault of the program's own code, rather than a signal sent to it.
bool isFault(int signalNumber, const siginfo_t *info)
{
    const bool faultSignal = signalNumber == SIGSEGV || signalNumber == SIGBUS ||
                             signalNumber == SIGFPE || signalNumber == SIGILL;
    return faultSignal && info != nullptr && info->si_code > 0;
}

bool isInMappedInput(int signalNumber, const siginfo_t *info)
{
    if (signalNumber != SIGBUS || info == nullptr || g_mappedStart == nullptr)
        return false;
    const char *const address = static_cast<const char *>(info->si_addr);
    return address >= g_mappedStart && address < g_mappedStart + g_mappedLength;
}

extern "C" void removePendingAndDie(int signalNumber, siginfo_t *info, void *)
{
    if (g_armed) {
        unlink(g_pendingPath);
        g_armed = 0;
    }
    // An input that became shorter than its mapping: a failure to read it, as read() would
    // have met the end too soon, not a crash.
    if (isInMappedInput(signalNumber, info)) {
        (void)write(STDERR_FILENO, g_shrinkMessage, g_shrinkMessageLength);
        _exit(1);
    }
    sigaction(signalNumber, &g_previous[signalNumber], nullptr);
    // The faulting instruction runs again on return and faults where it is.
    if (isFault(signalNumber, info))
        return;
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signalNumber);
    sigprocmask(SIG_UNBLOCK, &own, nullptr);
    raise(signalNumber);
}

} // namespace

void install()
{
    const sigset_t set = endingSignals();
    struct sigaction action = {};
    action.sa_sigaction = removePendingAndDie;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    action.sa_mask = set; // one clean-up at a time
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        if (sigismember(&set, signalNumber) != 1)
            continue;
        struct sigaction &previous = g_previous[signalNumber];
        if (sigaction(signalNumber, nullptr, &previous) != 0)
            continue;
        const bool ignored =
            (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN;
        if (!ignored)
            sigaction(signalNumber, &action, nullptr);
    }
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

void watchMapping(const void *start, std::size_t length, const char *message,
                  std::size_t messageLength)
{
    g_mappedStart = nullptr; // never a range with the wrong message
    g_shrinkMessage = message;
    g_shrinkMessageLength = messageLength;
    g_mappedLength = length;
    g_mappedStart = static_cast<const char *>(start);
}

void unwatchMapping()
{
    g_mappedStart = nullptr;
}

Deferral::Deferral()
{
    const sigset_t set = endingSignals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

Deferral::~Deferral()
{
    const sigset_t set = endingSignals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace morvelle::cli::SignalCleanup

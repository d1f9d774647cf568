/*
 * Keeps one process-wide choice of kernels and works out what it may be. A setting is matched
 * against the names of all kernels, then against what the build and processor run, with the last
 * supported entry as the fallback. The choice sits in one atomic int, which is set from the
 * environment at start, or by the first conversion that asks, and which tests swap for a while.
 */
#include "Kernels.h"

#include "Avx512Kernel.h"

#include <QStringList>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace morvelle
{

namespace
{

constexpr const char *kSetting = "MORVELLE_KERNELS";

bool processorHasAvx512Steps()
{
#ifdef MORVELLE_AVX512_KERNEL
    // The static's initialiser runs once, even with several threads calling, so later calls only
    // read the result.
    static const bool has = [] {
        __builtin_cpu_init(); // in case this runs before the program's constructors
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    }();
    return has;
#else
    return false;
#endif
}

QString namesOf(const std::vector<Kernels> &kernels)
{
    QStringList names;
    for (const Kernels each : kernels)
        names.append(kernelsName(each));
    return names.join(QStringLiteral(", "));
}

// The kernels chosen, as an int; -1 until something chooses or asks.
std::atomic<int> &chosen()
{
    static std::atomic<int> kernels{-1};
    return kernels;
}

} // namespace

QString kernelsName(Kernels kernels)
{
    switch (kernels) {
    case Kernels::Scalar:
        return QStringLiteral("scalar");
    case Kernels::Sse2:
        return QStringLiteral("sse2");
    case Kernels::Avx512:
        return QStringLiteral("avx512");
    }
    return {};
}

std::vector<Kernels> allKernels()
{
    // The order counts: supportedKernels() keeps it, and kernelsForSetting() takes the last one as
    // the best.
    return {Kernels::Scalar, Kernels::Sse2, Kernels::Avx512};
}

bool processorRuns(Kernels kernels)
{
    switch (kernels) {
    case Kernels::Scalar:
        return true;
    case Kernels::Sse2:
#ifdef MORVELLE_SSE2_KERNEL
        return true;
#else
        return false;
#endif
    case Kernels::Avx512:
        return processorHasAvx512Steps();
    }
    return false;
}

std::vector<Kernels> supportedKernels()
{
    std::vector<Kernels> supported;
    for (const Kernels kernels : allKernels()) {
        if (processorRuns(kernels))
            supported.push_back(kernels);
    }
    return supported;
}

KernelsChoice kernelsForSetting(QByteArrayView setting)
{
    const std::vector<Kernels> supported = supportedKernels();
    // The list is never empty, since processorRuns() accepts Scalar everywhere, so back() always
    // has an element.
    if (setting.isEmpty())
        return {supported.back(), {}};
    const QString name = QString::fromUtf8(setting);
    for (const Kernels kernels : allKernels()) {
        // The match is exact, case included: "AVX512" matches nothing and ends in the last error
        // below.
        if (kernelsName(kernels) != name)
            continue;
        if (processorRuns(kernels))
            return {kernels, {}};
        return {supported.back(), QStringLiteral("%1: %2 is not supported by this processor "
                                                 "(supported: %3)")
                                      .arg(QLatin1String(kSetting), name, namesOf(supported))};
    }
    // For instance, "neon" where only the first two run gives "MORVELLE_KERNELS: neon is not one
    // of scalar, sse2, avx512 (supported: scalar, sse2)". The best kernels go with the error, for
    // activeKernels(), which drops the message.
    return {supported.back(),
            QStringLiteral("%1: %2 is not one of %3 (supported: %4)")
                .arg(QLatin1String(kSetting), name, namesOf(allKernels()), namesOf(supported))};
}

QString useKernelsFromEnvironment()
{
    // An unset variable reads as empty, so it too means the best supported.
    const KernelsChoice choice = kernelsForSetting(qgetenv(kSetting));
    if (choice.error.isEmpty())
        chosen().store(int(choice.kernels), std::memory_order_relaxed);
    return choice.error;
}

void useKernelsFromEnvironmentOrExit(const char *program)
{
    const QString error = useKernelsFromEnvironment();
    if (error.isEmpty())
        return;
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
    std::exit(2);
}

Kernels activeKernels()
{
    int kernels = chosen().load(std::memory_order_relaxed);
    if (kernels < 0) [[unlikely]] {
        int unset = -1;
        // Replaces only -1, so a choice another thread stored meanwhile stands; the load after it
        // returns whichever won.
        chosen().compare_exchange_strong(unset, int(kernelsForSetting(qgetenv(kSetting)).kernels));
        kernels = chosen().load(std::memory_order_relaxed);
    }
    return Kernels(kernels);
}

// Asking activeKernels() first settles an unmade choice, so the destructor never puts back -1.
// Nested instances must end in reverse order.
KernelsForTesting::KernelsForTesting(Kernels kernels) : m_before(activeKernels())
{
    Q_ASSERT(processorRuns(kernels));
    chosen().store(int(kernels), std::memory_order_relaxed);
}

KernelsForTesting::~KernelsForTesting()
{
    chosen().store(int(m_before), std::memory_order_relaxed);
}

} // namespace morvelle

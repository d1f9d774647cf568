#pragma once

#include <QByteArrayView>
#include <QString>
#include <vector>

namespace morvelle
{

// The implementations of the scanners' wide steps, one per instruction set. Each gives the same
// output, errors and offsets; one is chosen once, at start, for every conversion: the best this
// processor runs, or the one MORVELLE_KERNELS names (scalar, sse2 or avx512, a diagnostic
// setting). Tests run each.
enum class Kernels {
    Scalar, // plain C++: every build, every processor
    Sse2,   // 16 bytes at a time: every x86-64
    Avx512, // the SSE2 steps, and 64 bytes at a time where AVX-512 F, BW, VBMI and VBMI2 are there
};

QString kernelsName(Kernels kernels);
// Every kernel there is, scalar first, whatever the build and the processor.
std::vector<Kernels> allKernels();
// Whether the build has them and the processor what they use.
bool processorRuns(Kernels kernels);
// Those the processor runs, scalar first: the last is the best.
std::vector<Kernels> supportedKernels();

// What a setting of MORVELLE_KERNELS asks for: empty, the best supported; a name, its kernels
// if the processor runs them. Otherwise `error` says why, for instance "MORVELLE_KERNELS: avx512
// is not supported by this processor (supported: scalar, sse2)".
struct KernelsChoice {
    Kernels kernels = Kernels::Scalar;
    QString error;
};
KernelsChoice kernelsForSetting(QByteArrayView setting);

// Follows MORVELLE_KERNELS from now on; where it cannot be followed, changes nothing and returns
// the error (empty when all is well). A library calls this once as it starts and hands the error
// to its caller.
QString useKernelsFromEnvironment();
// The same at the start of a program's main(): on an error, "PROGRAM: message" on standard error
// and exit status 2.
void useKernelsFromEnvironmentOrExit(const char *program);

// The kernels every conversion runs: those chosen, else (where nothing chose yet) those of
// MORVELLE_KERNELS where it can be followed, else the best supported.
Kernels activeKernels();

// For tests: every conversion runs `kernels` (which the processor must run) while this lives.
class KernelsForTesting
{
public:
    explicit KernelsForTesting(Kernels kernels);
    ~KernelsForTesting();
    KernelsForTesting(const KernelsForTesting &) = delete;
    KernelsForTesting &operator=(const KernelsForTesting &) = delete;

private:
    Kernels m_before;
};

} // namespace morvelle

#pragma once

// Every test of a suite once for each kernel there is, as a global data column: a kernel this
// processor cannot run is a skip that names it. A suite calls addKernelRows() from its
// initTestCase_data(), and use() and release() of a KernelRows from its init() and cleanup().

#include "Kernels.h"

#include <QTest>
#include <optional>

Q_DECLARE_METATYPE(morvelle::Kernels)

namespace kerneltesting
{

inline void addKernelRows()
{
    QTest::addColumn<morvelle::Kernels>("kernels");
    for (const morvelle::Kernels kernels : morvelle::allKernels())
        QTest::newRow(qPrintable(morvelle::kernelsName(kernels))) << kernels;
}

class KernelRows
{
public:
    // The row's kernels for every conversion of the test, or a skip where they cannot run.
    void use()
    {
        QFETCH_GLOBAL(morvelle::Kernels, kernels);
        if (!morvelle::processorRuns(kernels))
            QSKIP(qPrintable(morvelle::kernelsName(kernels) +
                             QStringLiteral(": not supported by this processor")));
        m_forced.emplace(kernels);
    }
    void release() { m_forced.reset(); }

private:
    std::optional<morvelle::KernelsForTesting> m_forced;
};

} // namespace kerneltesting

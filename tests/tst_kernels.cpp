// The kernel seam: what MORVELLE_KERNELS asks for, and each kernel the processor runs against the
// scalar one on the same bytes, at every offset of a wide step.

#include "KernelDispatch.h"
#include "LegacyScan.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <vector>

using namespace morvelle;

// Lets the enum be the type of a test data column. The macro has to stand at global scope, hence
// the qualified name.
Q_DECLARE_METATYPE(morvelle::Kernels)

class TestKernels : public QObject
{
    Q_OBJECT

private slots:
    // The expected messages are put together from what this processor supports, so the same rows
    // hold on any machine: a kernel it lacks expects an error, not a skipped row.
    void setting_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QString>("error");
        // Written out by hand, in the order the message lists them, so a new kernel has to be
        // added here as well.
        const QString names = QStringLiteral("scalar, sse2, avx512");
        QStringList supported;
        for (const Kernels kernels : supportedKernels())
            supported.append(kernelsName(kernels));
        const QString supportedNames = supported.join(QStringLiteral(", "));
        for (const Kernels kernels : allKernels()) {
            const QString name = kernelsName(kernels);
            QTest::newRow(qPrintable(name))
                << name.toUtf8()
                << (processorRuns(kernels)
                        ? QString()
                        : QStringLiteral("MORVELLE_KERNELS: %1 is not supported by this "
                                         "processor (supported: %2)")
                              .arg(name, supportedNames));
        }
        // Names match exactly: another case, as in "AVX512", or a trailing space, as in "sse2 ",
        // is as unknown as a name that was never there.
        for (const char *unknown : {"neon", "AVX512", "sse2 ", "avx2"})
            QTest::newRow(unknown) << QByteArray(unknown)
                                   << QStringLiteral("MORVELLE_KERNELS: %1 is not one of %2 "
                                                     "(supported: %3)")
                                          .arg(QString::fromLatin1(unknown), names, supportedNames);
    }

    // A name the processor runs is taken; any other is an error that says what there is.
    void setting()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QString, error);
        const KernelsChoice choice = kernelsForSetting(setting);
        QCOMPARE(choice.error, error);
        // The chosen kernel is compared only where no error is expected; what it holds beside an
        // error is left open.
        if (error.isEmpty())
            QCOMPARE(kernelsName(choice.kernels), QString::fromUtf8(setting));
    }

    // Unset, the best the processor runs: scalar always there, sse2 on every x86-64.
    void unsetIsTheBest()
    {
        const std::vector<Kernels> supported = supportedKernels();
        // The list runs from the plainest kernel to the best, and never lacks the scalar one; the
        // next check relies on that order by taking the last entry as the default.
        QCOMPARE(supported.front(), Kernels::Scalar);
        QCOMPARE(kernelsForSetting({}).kernels, supported.back());
        QVERIFY(kernelsForSetting({}).error.isEmpty());
#if defined(__x86_64__) || defined(_M_X64)
        QVERIFY(processorRuns(Kernels::Sse2));
#endif
    }

    void forcedForATest()
    {
        const Kernels before = activeKernels();
        {
            // The forced choice lasts as long as this object, so the inner scope has to end before
            // the earlier kernel can be checked again.
            const KernelsForTesting forced(Kernels::Scalar);
            QCOMPARE(activeKernels(), Kernels::Scalar);
            // The callable receives an object whose type is the kernel. Reading the constant from
            // that type shows that the dispatch itself follows the forced choice, not just
            // activeKernels().
            QCOMPARE(wide::withActiveKernel([](auto kernel) { return decltype(kernel)::kKernels; }),
                     Kernels::Scalar);
        }
        QCOMPARE(activeKernels(), before);
    }

    // Each step of each kernel the processor runs gives what the scalar one gives, on bytes
    // chosen to sit on the edges the steps test (ASCII, leads E0 ED EF F0, pairs 81 40 FE FF).
    void stepsMatchScalar_data()
    {
        QTest::addColumn<Kernels>("kernels");
        for (const Kernels kernels : allKernels()) {
            if (kernels != Kernels::Scalar)
                QTest::newRow(qPrintable(kernelsName(kernels))) << kernels;
        }
    }

    void stepsMatchScalar()
    {
        QFETCH(Kernels, kernels);
        // This has to come before withKernel(): the steps below would run instructions the
        // processor doesn't have.
        if (!processorRuns(kernels))
            QSKIP(qPrintable(kernelsName(kernels) +
                             QStringLiteral(": not supported by this processor")));
        const uchar edges[] = {0x00, 0x3F, 0x40, 0x7F, 0x80, 0x81, 0xA0, 0xBF, 0xC0,
                               0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xFE, 0xFF};
        // A fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator random(24);
        // Three-byte characters and pairs, well formed, so that the "all of them" answers come up.
        const auto fill = [&](uchar *bytes, int shape) {
            // Every shape starts from edge bytes. Shape 0 keeps them all, and shape 1 keeps the
            // last one, since five characters of three bytes fill only 15 of the 16.
            for (int k = 0; k < 16; ++k)
                bytes[k] = edges[random.bounded(int(std::size(edges)))];
            if (shape == 1)
                for (int k = 0; k < 15; k += 3) {
                    // Leads run from E1 to EC (E1 + 11). E0, ED and the ones above are left out:
                    // E0 and ED allow only some second bytes, while after E1 to EC any from 80 to
                    // BF is valid.
                    bytes[k] = uchar(0xE1 + random.bounded(12));
                    bytes[k + 1] = uchar(0x80 + random.bounded(64));
                    bytes[k + 2] = uchar(0x80 + random.bounded(64));
                }
            if (shape == 2)
                for (int k = 0; k < 16; k += 2) {
                    // bounded() excludes its limit, so the lead runs from 81 to FE (81 + 7D) and
                    // the trail from 40 to FE (40 + BE).
                    bytes[k] = uchar(0x81 + random.bounded(0x7E));
                    bytes[k + 1] = uchar(0x40 + random.bounded(0xBF));
                }
            // Sixteen bytes below 80. This shape makes sure the widening below is really run;
            // random edge bytes would hardly ever be all ASCII.
            if (shape == 3)
                for (int k = 0; k < 16; ++k)
                    bytes[k] = uchar(random.bounded(0x80));
        };
        // QVERIFY2 returns from the function it stands in, here the lambda, so the lambda must
        // return void and the first mismatch ends all the rounds.
        wide::withKernel(kernels, [&](auto kernel) {
            using Kernel = decltype(kernel);
            using Scalar = wide::ScalarKernel;
            uchar in[16];
            for (int round = 0; round < 20000; ++round) {
                // The shapes take turns, 5000 rounds each.
                fill(in, round % 4);
                // The input in hex is the message of every check below, enough to replay a failing
                // round by itself.
                const QByteArray where =
                    QByteArray(reinterpret_cast<const char *>(in), 16).toHex(' ');
                QVERIFY2(Kernel::leadingAscii(in) == Scalar::leadingAscii(in), where);
                const bool five = Scalar::fiveThreeByteCharacters(in);
                QVERIFY2(Kernel::fiveThreeByteCharacters(in) == five, where);
                // The units are defined only for five well-formed characters, so they are compared
                // only when the scalar kernel says there are five; for other input the kernels may
                // differ.
                if (five)
                    QVERIFY2(Kernel::unitsOfFiveThreeByteCharacters(in) ==
                                 Scalar::unitsOfFiveThreeByteCharacters(in),
                             where);
                QVERIFY2(Kernel::eightPairs(in) == Scalar::eightPairs(in), where);
                constexpr int kTrails = int(LegacyDecodeTable::kTrailCount);
                // The same condition for pairs: numbers are asked for only where all eight are
                // pairs.
                if (Scalar::eightPairs(in))
                    QVERIFY2(Kernel::numbersOfPairs(in, kTrails, legacy::kPairOffset) ==
                                 Scalar::numbersOfPairs(in, kTrails, legacy::kPairOffset),
                             where);
                const bool ascii = std::all_of(in, in + 16, [](uchar byte) { return byte < 0x80; });
                for (const bool little : {true, false}) {
                    const wide::Utf16Units got = Kernel::classifyUtf16(in, little);
                    const wide::Utf16Units want = Scalar::classifyUtf16(in, little);
                    // Sixteen bytes hold eight units, and 0xFF in ascii means all eight. Only then
                    // does narrowed have to agree; the other fields must match for any input.
                    QVERIFY2(got.ascii == want.ascii && got.surrogates == want.surrogates &&
                                 got.keys == want.keys &&
                                 (want.ascii != 0xFF || got.narrowed == want.narrowed),
                             where);
                    for (const int width : {2, 4}) {
                        // Sized for the widest case, 16 characters of 4 bytes. At width 2 only the
                        // first 32 bytes are due, and as all 64 are compared, a kernel that writes
                        // past them is caught by the zeros there.
                        uchar widenedGot[64] = {};
                        uchar widenedWant[64] = {};
                        if (ascii) {
                            Kernel::widenAscii(in, widenedGot, width, little);
                            Scalar::widenAscii(in, widenedWant, width, little);
                        }
                        QVERIFY2(std::equal(widenedGot, widenedGot + 64, widenedWant), where);
                    }
                }
            }
        });
    }
};

QTEST_GUILESS_MAIN(TestKernels)
#include "tst_kernels.moc"

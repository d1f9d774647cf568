/*
 * Reads a whole UTF-8 file, from a configured or a default path, and ends the process with status
 * 1 when it cannot be opened, so callers need no error check.
 */
#include "BenchText.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

QString loadBenchText(const char *program)
{
    // A variable set to nothing counts as unset.
    const QByteArray configured = qgetenv("MORVELLE_BENCH_TEXT");
    const QString path = configured.isEmpty() ? QStringLiteral("/usr/share/games/fortunes/chinese")
                                              : QString::fromLocal8Bit(configured);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr,
                     "%s: cannot open '%s': %s (install fortunes-zh or set MORVELLE_BENCH_TEXT)\n",
                     program, qPrintable(path), qPrintable(file.errorString()));
        std::exit(1);
    }
    return QString::fromUtf8(file.readAll());
}

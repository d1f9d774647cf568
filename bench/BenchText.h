#pragma once

#include <QString>

// The large real text the benchmarks measure on: $MORVELLE_BENCH_TEXT, or Debian's fortunes-zh
// (apt-get install fortunes-zh). A program that cannot read it says so and exits.
QString loadBenchText(const char *program);

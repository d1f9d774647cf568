#!/bin/bash
# Throughput of morvelle-convert beside OpenCC (opencc -c s2t) and iconv (a one-way decode of the
# same bytes to UTF-16LE), measured in one run on the same real text, on one core.
#
#   bench/cli/compare_throughput.sh [path/to/morvelle-convert] [size in MB, at least 100]
#
# MORVELLE_BENCH_CPU picks the core (the last one by default).
# Needs Debian's opencc and fortunes-zh packages; builds and installs nothing.
set -euo pipefail

converter=${1:-"$(dirname "$0")/../../build/bin/morvelle-convert"}
size_mb=${2:-120}
opencc_slice_mb=10
source_text=/usr/share/games/fortunes/chinese

for tool in opencc iconv taskset; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install opencc)" >&2; exit 1; }
done
[ -x "$converter" ] || { echo "no converter at $converter; build it first" >&2; exit 1; }
[ -r "$source_text" ] || { echo "needs $source_text (apt-get install fortunes-zh)" >&2; exit 1; }
[ "$size_mb" -ge 100 ] || { echo "the text must be at least 100 MB" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
text=$scratch/text.txt
slice=$scratch/slice.txt

# The fortunes text repeated to the size asked for.
while [ "$(stat -c %s "$text" 2>/dev/null || echo 0)" -lt $((size_mb * 1000000)) ]; do
    cat "$source_text" >>"$text"
done
head -c $((opencc_slice_mb * 1000000)) "$text" | iconv -c -f UTF-8 -t UTF-8 >"$slice"
text_bytes=$(stat -c %s "$text")
slice_bytes=$(stat -c %s "$slice")
cat "$text" "$slice" >/dev/null # into the page cache first, for every contender alike

cpu=${MORVELLE_BENCH_CPU:-$(($(nproc) - 1))}
ours_run=(taskset -c "$cpu" "$converter" -c s2t "$text")
iconv_run=(taskset -c "$cpu" iconv -f UTF-8 -t UTF-16LE "$text")
opencc_run=(taskset -c "$cpu" opencc -c s2t -i "$slice" -o /dev/null)

# Wall-clock nanoseconds of one run, output to /dev/null.
elapsed_ns() {
    local start
    start=$(date +%s%N)
    "$@" >/dev/null
    echo $(($(date +%s%N) - start))
}

# The best of several runs, the two fast contenders taking turns, so that a busy moment on the
# machine weighs on both alike.
runs=7
ours_ns=0
iconv_ns=0
for _ in $(seq "$runs"); do
    t=$(elapsed_ns "${ours_run[@]}")
    if [ "$ours_ns" -eq 0 ] || [ "$t" -lt "$ours_ns" ]; then ours_ns=$t; fi
    t=$(elapsed_ns "${iconv_run[@]}")
    if [ "$iconv_ns" -eq 0 ] || [ "$t" -lt "$iconv_ns" ]; then iconv_ns=$t; fi
done
opencc_ns=$(elapsed_ns "${opencc_run[@]}")

# Megabytes (10^6 bytes) per second, from bytes and nanoseconds.
throughput() {
    awk -v bytes="$1" -v ns="$2" 'BEGIN { printf "%.1f", bytes / 1e6 / (ns / 1e9) }'
}

ours=$(throughput "$text_bytes" "$ours_ns")
iconv_rate=$(throughput "$text_bytes" "$iconv_ns")
opencc_rate=$(throughput "$slice_bytes" "$opencc_ns")

echo "text: $source_text repeated, $text_bytes bytes; one core (taskset -c $cpu);" \
    "best of $runs runs; output to /dev/null"
printf '%-44s %10s MB/s\n' "morvelle-convert -c s2t ($text_bytes bytes)" "$ours"
printf '%-44s %10s MB/s\n' "iconv -f UTF-8 -t UTF-16LE ($text_bytes bytes)" "$iconv_rate"
printf '%-44s %10s MB/s\n' "opencc -c s2t (first $slice_bytes bytes only)" "$opencc_rate"
echo "OpenCC is timed on a ${opencc_slice_mb} MB slice of the same text, as it is slow;"
echo "the ratios compare throughputs."
awk -v a="$ours" -v b="$opencc_rate" 'BEGIN { printf "ratio to OpenCC: %.1fx (aim: at least 100x)\n", a / b }'
awk -v a="$ours" -v b="$iconv_rate" 'BEGIN { printf "ratio to iconv:  %.2fx (aim: at least 2x)\n", a / b }'

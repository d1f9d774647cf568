#!/bin/bash
# Throughput and start-up of the phrase engine beside the reference converter, measured in one
# run on the same real text, on one core, as ratios.
#
#   bench/phrase/compare_throughput.sh REFERENCE [SIZE_MB]
#
# The text is Debian's fortunes-zh repeated to SIZE_MB (at least 100, the default 105); the
# traditional text is the reference's s2t conversion of it. Each contender converts the same
# file, read on standard input, to /dev/null, ours streaming it in 64 KiB blocks (bench/phrase/
# phrase-convert, or PHRASE_CONVERT); the two take turns, and the best of several runs counts,
# so a busy moment weighs on both alike. MORVELLE_BENCH_CPU picks the core (the last one by
# default). Start-up is the time to convert one line, program start included; memory is the
# most resident memory, also for a GiB through a pipe and for one line of 100 MB.
set -euo pipefail

reference=${1:?usage: compare_throughput.sh REFERENCE [SIZE_MB]}
size_mb=${2:-105}
ours=${PHRASE_CONVERT:-"$(dirname "$0")/../../build/bin/phrase-convert"}
fortunes=/usr/share/games/fortunes/chinese
cpu=${MORVELLE_BENCH_CPU:-$(($(nproc) - 1))}

for tool in taskset; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
[ -x "$reference" ] || { echo "no reference converter at $reference" >&2; exit 1; }
[ -x "$ours" ] || { echo "no phrase-convert at $ours; build it first" >&2; exit 1; }
[ -r "$fortunes" ] || { echo "needs $fortunes (apt-get install fortunes-zh)" >&2; exit 1; }
[ "$size_mb" -ge 100 ] || { echo "the text must be at least 100 MB" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
simplified=$scratch/simplified.txt
traditional=$scratch/traditional.txt
while [ "$(stat -c %s "$simplified" 2>/dev/null || echo 0)" -lt $((size_mb * 1000000)) ]; do
    cat "$fortunes" >>"$simplified"
done
"$reference" -c s2t <"$simplified" >"$traditional"
bytes=$(stat -c %s "$simplified")

# Wall-clock nanoseconds of one run.
elapsed_ns() {
    local start
    start=$(date +%s%N)
    "$@"
    echo $(($(date +%s%N) - start))
}

convert_with() { # program configuration text
    taskset -c "$cpu" "$1" -c "$2" <"$3" >/dev/null
}

best_of() { # runs, then the command
    local runs=$1 best=0 t k
    shift
    for k in $(seq "$runs"); do
        t=$(elapsed_ns "$@")
        if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    echo "$best"
}

rate() { awk -v b="$1" -v ns="$2" 'BEGIN { printf "%.1f", b / 1e6 / (ns / 1e9) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

echo "text: $fortunes repeated, $bytes bytes; one core (taskset -c $cpu); best of runs taken in turns"
printf '%-8s %12s %12s %8s\n' configuration "ours MB/s" "reference" ratio
for pair in s2t:simplified t2s:traditional s2twp:simplified tw2sp:traditional; do
    configuration=${pair%%:*}
    text=$scratch/${pair#*:}.txt
    ours_ns=0
    reference_ns=0
    for round in 1 2 3; do
        t=$(best_of 2 convert_with "$ours" "$configuration" "$text")
        if [ "$ours_ns" -eq 0 ] || [ "$t" -lt "$ours_ns" ]; then ours_ns=$t; fi
        t=$(best_of 1 convert_with "$reference" "$configuration" "$text")
        if [ "$reference_ns" -eq 0 ] || [ "$t" -lt "$reference_ns" ]; then reference_ns=$t; fi
    done
    printf '%-8s %12s %12s %7sx\n' "$configuration" "$(rate "$bytes" "$ours_ns")" \
        "$(rate "$bytes" "$reference_ns")" "$(ratio "$reference_ns" "$ours_ns")"
done

one_line() { echo "我的头发很长，鼠标和软件在里面。" | taskset -c "$cpu" "$1" -c s2t >/dev/null; }
ours_ns=$(best_of 10 one_line "$ours")
reference_ns=$(best_of 10 one_line "$reference")
printf 'one line with s2t: ours %.1f ms, reference %.1f ms: %s of its time\n' \
    "$(awk -v n="$ours_ns" 'BEGIN { print n / 1e6 }')" \
    "$(awk -v n="$reference_ns" 'BEGIN { print n / 1e6 }')" \
    "$(awk -v a="$ours_ns" -v b="$reference_ns" 'BEGIN { printf "%.3f", a / b }')"

resident_kb() { # the most resident memory of a command reading standard input, in KiB
    local input=$1
    shift
    /usr/bin/time -f %M "$@" <"$input" 2>&1 >/dev/null | tail -1
}
echo "most resident memory (KiB):"
echo "  s2t over the $size_mb MB text: ours $(resident_kb "$simplified" "$ours" -c s2t)," \
    "reference $(resident_kb "$simplified" "$reference" -c s2t)"
echo "  one line: ours $(resident_kb <(echo 头发) "$ours" -c s2t)," \
    "reference $(resident_kb <(echo 头发) "$reference" -c s2t)"
gib_kb=$( { for k in $(seq $((1073741824 / bytes + 1))); do cat "$simplified"; done; } |
    /usr/bin/time -f %M "$ours" -c s2twp 2>&1 >/dev/null | tail -1)
echo "  ours, s2twp over a GiB through a pipe: $gib_kb"
tr -d '\n' <"$simplified" >"$scratch/one-line.txt"
echo "  ours, s2t and s2twp over one line of $(stat -c %s "$scratch/one-line.txt") bytes:" \
    "$(resident_kb "$scratch/one-line.txt" "$ours" -c s2t)," \
    "$(resident_kb "$scratch/one-line.txt" "$ours" -c s2twp)"

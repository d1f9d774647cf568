#!/bin/bash
# morvelle-convert beside iconv on the same bytes, for every pair of UTF-8, UTF-16LE, UTF-16BE,
# GBK, GB18030 and Big5, on one core, in one run; then UTF-8 to UTF-8 beside iconv's UTF-8 to
# UTF-16LE, and the phrase-level s2t through GBK beside its own UTF-8 speed.
#
#   bench/encodings/compare_iconv.sh [path/to/morvelle-convert] [size in MB, default 80]
#
# Text: Debian's fortunes-zh repeated to the size asked for, kept to what GBK can hold
# (simplified); its -c jf conversion, kept to what Big5 can hold, is the traditional text that
# every pair with Big5 uses. Each pair converts with -c jf, or -c fj from Big5 to an encoding
# that is not Big5; every output is checked against the UTF-8 conversion of the same text.
# Figures are the best of $MORVELLE_BENCH_RUNS runs (default 5), the two programs taking turns,
# pinned to core $MORVELLE_BENCH_CPU (default the last), output to /dev/null.
set -euo pipefail

converter=${1:-"$(dirname "$0")/../../build/bin/morvelle-convert"}
size_mb=${2:-80}
runs=${MORVELLE_BENCH_RUNS:-5}
cpu=${MORVELLE_BENCH_CPU:-$(($(nproc) - 1))}
source_text=/usr/share/games/fortunes/chinese
encodings=(UTF-8 UTF-16LE UTF-16BE GBK GB18030 Big5)

for tool in iconv taskset; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
[ -x "$converter" ] || { echo "no converter at $converter; build it first" >&2; exit 1; }
[ -r "$source_text" ] || { echo "needs $source_text (apt-get install fortunes-zh)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

iconv_name() { [ "$1" = Big5 ] && echo BIG5 || echo "$1"; }

# The texts, as UTF-8: simplified (what GBK holds) and traditional (what Big5 holds).
while [ "$(stat -c %s "$scratch/raw" 2>/dev/null || echo 0)" -lt $((size_mb * 1000000)) ]; do
    cat "$source_text" >>"$scratch/raw"
done
iconv -c -f UTF-8 -t GBK "$scratch/raw" | iconv -f GBK -t UTF-8 >"$scratch/simplified.UTF-8"
"$converter" -c jf "$scratch/simplified.UTF-8" | iconv -c -f UTF-8 -t BIG5 |
    iconv -f BIG5 -t UTF-8 >"$scratch/traditional.UTF-8"
rm "$scratch/raw"
for encoding in "${encodings[@]}"; do
    for text in simplified traditional; do
        [ "$encoding" = UTF-8 ] && continue
        iconv -f UTF-8 -t "$(iconv_name "$encoding")" "$scratch/$text.UTF-8" \
            >"$scratch/$text.$encoding" 2>/dev/null || rm -f "$scratch/$text.$encoding"
    done
done
cat "$scratch"/* >/dev/null # into the page cache, for every contender alike

# Wall-clock nanoseconds of one run.
elapsed_ns() {
    local start
    start=$(date +%s%N)
    "$@" >/dev/null
    echo $(($(date +%s%N) - start))
}

# Best of $runs for two commands taking turns: prints "ours_ns theirs_ns". Commands are given as
# two strings evaluated by the shell.
best_pair() {
    local ours=0 theirs=0 t
    for _ in $(seq "$runs"); do
        t=$(elapsed_ns taskset -c "$cpu" sh -c "$1")
        if [ "$ours" -eq 0 ] || [ "$t" -lt "$ours" ]; then ours=$t; fi
        t=$(elapsed_ns taskset -c "$cpu" sh -c "$2")
        if [ "$theirs" -eq 0 ] || [ "$t" -lt "$theirs" ]; then theirs=$t; fi
    done
    echo "$ours $theirs"
}

status=0
fail() { echo "$*" >&2; status=1; }

echo "text: $source_text repeated to about $size_mb MB; one core (taskset -c $cpu);" \
    "best of $runs runs; output to /dev/null"
printf '%-18s %-6s %10s %10s %10s %8s\n' "input -> output" "-c" "bytes" "ours s" "iconv s" "ratio"
worst=""
for in in "${encodings[@]}"; do
    for out in "${encodings[@]}"; do
        if [ "$in" = Big5 ] || [ "$out" = Big5 ]; then text=traditional; else text=simplified; fi
        if [ "$in" = Big5 ] && [ "$out" != Big5 ]; then conversion=fj; else conversion=jf; fi
        input="$scratch/$text.$in"
        [ -f "$input" ] || { fail "$in cannot hold the $text text"; continue; }
        ours="'$converter' -c $conversion --input-encoding $in --output-encoding $out '$input'"
        theirs="iconv -f $(iconv_name "$in") -t $(iconv_name "$out") '$input'"
        # The output, decoded, must be the UTF-8 conversion of the same text.
        if ! sh -c "$ours" | iconv -f "$(iconv_name "$out")" -t UTF-8 |
            cmp -s - <("$converter" -c "$conversion" "$scratch/$text.UTF-8"); then
            fail "$in -> $out: the output differs from the UTF-8 conversion"
        fi
        read -r ours_ns theirs_ns < <(best_pair "$ours" "$theirs")
        ratio=$(awk -v a="$theirs_ns" -v b="$ours_ns" 'BEGIN { printf "%.2f", a / b }')
        printf '%-18s %-6s %10s %10.3f %10.3f %7sx\n' "$in -> $out" "$conversion" \
            "$(stat -c %s "$input")" "$(awk -v n="$ours_ns" 'BEGIN { print n / 1e9 }')" \
            "$(awk -v n="$theirs_ns" 'BEGIN { print n / 1e9 }')" "$ratio"
        worst=$(printf '%s\n%s %s' "$worst" "$ratio" "$in -> $out" | sort -n | sed '/^$/d' | head -n 1)
    done
done
echo "lowest ratio to iconv: ${worst}x (aim: at least 2x)"

text="$scratch/simplified.UTF-8"
read -r ours_ns theirs_ns < <(best_pair "'$converter' -c jf '$text'" \
    "iconv -f UTF-8 -t UTF-16LE '$text'")
awk -v a="$theirs_ns" -v b="$ours_ns" 'BEGIN {
    printf "UTF-8 -> UTF-8 -c jf %.3f s, iconv -f UTF-8 -t UTF-16LE %.3f s: %.2fx (aim: at least 4x)\n",
           b / 1e9, a / 1e9, a / b }'

# The phrase-level conversion on the same characters, through UTF-8 and through GBK.
utf8_run="'$converter' -c s2t '$text'"
gbk_run="'$converter' -c s2t --encoding GBK '$scratch/simplified.GBK'"
if ! sh -c "$gbk_run" | iconv -f GBK -t UTF-8 | cmp -s - <(sh -c "$utf8_run"); then
    fail "s2t through GBK differs from s2t through UTF-8"
fi
read -r gbk_ns utf8_ns < <(best_pair "$gbk_run" "$utf8_run")
awk -v g="$gbk_ns" -v u="$utf8_ns" 'BEGIN {
    printf "-c s2t: UTF-8 %.3f s, GBK in and out %.3f s: GBK at %.2fx the UTF-8 speed (aim: at least 0.8x)\n",
           u / 1e9, g / 1e9, u / g }'
exit "$status"

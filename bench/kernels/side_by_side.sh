#!/bin/bash
# Two or more morvelle-convert commands side by side on the same real text, in every mode and
# encoding pair that has a path of its own: the character tables (jf, fj) between UTF-8,
# UTF-16LE/BE, GBK, GB18030 and Big5, and the phrase engine (s2t, t2s, s2tw) through UTF-8 and the
# legacy encodings. Every output is compared byte for byte with the first command's; times are
# ratios against the first command, measured in the same run, the commands taking turns round
# after round on one core.
#
#   bench/kernels/side_by_side.sh LABEL=COMMAND LABEL=COMMAND...
#
# A COMMAND is a morvelle-convert with whatever goes before and after it, for instance
#   base=/tmp/base/build/bin/morvelle-convert
#   scalar="env MORVELLE_KERNELS=scalar build/bin/morvelle-convert --jobs 1"
# MORVELLE_BENCH_SIZE_MB (default 40) sizes the text: Debian's fortunes-zh repeated, kept to what
# GBK holds (simplified) and, converted by jf, to what Big5 holds (traditional).
# MORVELLE_BENCH_ROUNDS (default 7) rounds; MORVELLE_BENCH_CPU (default 12) the core;
# MORVELLE_BENCH_CASES a regular expression that picks cases by name.
# Prints, for each case and command, the median processor time and its ratio to the first command's median
# (above 1: faster), with the spread of the per-round ratios.
set -euo pipefail

[ $# -ge 2 ] || { sed -n '2,18p' "$0" >&2; exit 2; }
size_mb=${MORVELLE_BENCH_SIZE_MB:-40}
rounds=${MORVELLE_BENCH_ROUNDS:-7}
cpu=${MORVELLE_BENCH_CPU:-12}
pick=${MORVELLE_BENCH_CASES:-.}
source_text=/usr/share/games/fortunes/chinese
for tool in iconv taskset python3; do
    command -v "$tool" >/dev/null || { echo "side_by_side: needs $tool" >&2; exit 1; }
done
[ -r "$source_text" ] || { echo "side_by_side: needs $source_text (apt-get install fortunes-zh)" >&2; exit 1; }

labels=()
commands=()
for contender in "$@"; do
    labels+=("${contender%%=*}")
    commands+=("${contender#*=}")
done
first=${commands[0]}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

while [ "$(stat -c %s "$scratch/raw" 2>/dev/null || echo 0)" -lt $((size_mb * 1000000)) ]; do
    cat "$source_text" >>"$scratch/raw"
done
iconv -c -f UTF-8 -t GBK "$scratch/raw" | iconv -f GBK -t UTF-8 >"$scratch/simplified.UTF-8"
$first -c jf "$scratch/simplified.UTF-8" | iconv -c -f UTF-8 -t BIG5 |
    iconv -f BIG5 -t UTF-8 >"$scratch/traditional.UTF-8"
rm "$scratch/raw"
iconv_name() { [ "$1" = Big5 ] && echo BIG5 || echo "$1"; }
for encoding in UTF-16LE UTF-16BE GBK GB18030 Big5; do
    for text in simplified traditional; do
        iconv -f UTF-8 -t "$(iconv_name "$encoding")" "$scratch/$text.UTF-8" \
            >"$scratch/$text.$encoding" 2>/dev/null || rm -f "$scratch/$text.$encoding"
    done
done
cat "$scratch"/* >/dev/null

# name config text input output
cases=()
for pair in UTF-8:UTF-8 UTF-8:UTF-16LE UTF-8:GBK UTF-16LE:UTF-8 UTF-16BE:UTF-16LE UTF-16LE:GBK \
    GBK:GBK GBK:UTF-8 GBK:UTF-16LE GB18030:GB18030 GB18030:UTF-16BE; do
    cases+=("jf $pair simplified ${pair%%:*} ${pair##*:}")
done
for pair in Big5:UTF-8 Big5:UTF-16LE Big5:GBK UTF-8:UTF-8; do
    cases+=("fj $pair traditional ${pair%%:*} ${pair##*:}")
done
for pair in UTF-8:UTF-8 GBK:GBK GB18030:GB18030 GBK:GB18030 GBK:UTF-16LE UTF-16LE:UTF-8; do
    cases+=("s2t $pair simplified ${pair%%:*} ${pair##*:}")
done
for pair in UTF-8:UTF-8 Big5:UTF-8 Big5:GB18030; do
    cases+=("t2s $pair traditional ${pair%%:*} ${pair##*:}")
done
cases+=("s2tw UTF-8:UTF-8 simplified UTF-8 UTF-8")

cpu_time() { # output-file argument...: the run's processor time (user and system) in nanoseconds
    python3 -c '
import resource, subprocess, sys
with open(sys.argv[1], "wb") as out:
    subprocess.run(sys.argv[2:], stdout=out, check=True)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(int((usage.ru_utime + usage.ru_stime) * 1e9))
' "$@"
}
run() { # command config input-file input-encoding output-encoding output-file
    taskset -c "$cpu" $1 -c "$2" --input-encoding "$4" --output-encoding "$5" "$3" >"$6"
}

printf '%-24s' case
for label in "${labels[@]}"; do printf '%32s' "$label"; done
printf '\n'
for entry in "${cases[@]}"; do
    read -r config pair text input output <<<"$entry"
    name="$config $pair"
    [[ $name =~ $pick ]] || continue
    file=$scratch/$text.$input
    [ -f "$file" ] || continue
    times=$scratch/times
    : >"$times"
    for k in "${!commands[@]}"; do
        run "${commands[$k]}" "$config" "$file" "$input" "$output" "$scratch/out.$k"
    done
    for k in "${!commands[@]}"; do
        cmp -s "$scratch/out.0" "$scratch/out.$k" ||
            { echo "side_by_side: $name: ${labels[$k]} gives other bytes than ${labels[0]}" >&2; exit 1; }
    done
    # The processor time of each run (user and system, from its resource usage): on a busy
    # machine it counts what the run did, not how long it waited for the core.
    for ((round = 0; round < rounds; ++round)); do
        for k in "${!commands[@]}"; do
            # shellcheck disable=SC2086 # a command is words
            echo "$round $k $(cpu_time /dev/null taskset -c "$cpu" ${commands[$k]} -c "$config" \
                --input-encoding "$input" --output-encoding "$output" "$file")" >>"$times"
        done
    done
    printf '%-24s' "$name"
    python3 - "$times" "${#commands[@]}" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
count = int(sys.argv[2])
by = {k: {} for k in range(count)}
for r, k, ns in rows:
    by[int(k)][int(r)] = int(ns)
base = statistics.median(by[0].values())
cells = []
for k in range(count):
    median = statistics.median(by[k].values())
    ratios = [by[0][r] / by[k][r] for r in by[k]]
    cells.append('%7.1f ms %5.3fx [%.2f-%.2f]' % (median / 1e6, base / median, min(ratios), max(ratios)))
print(''.join('%32s' % c for c in cells))
EOF
done

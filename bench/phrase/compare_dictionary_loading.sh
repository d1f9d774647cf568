#!/bin/bash
# Loads large user dictionaries beside the reference converter: a configuration whose
# segmentation and conversion are one dictionary of MB megabytes, as a text file and as its
# .ocd2, each side converting one line with it, so that what is measured is the loading.
#
#   bench/phrase/compare_dictionary_loading.sh REFERENCE [MB...]     (default: 25 100)
#
# REFERENCE is the reference converter's program. The dictionaries are made here, the same every
# run: keys of two to five of 3,500 CJK characters, one to three values each, until the file has
# MB megabytes; the .ocd2 is written by build/bin/ocd2-write (the marisa library, as the
# reference's tools write one). Each side runs ROUNDS times (default 3), in turns, on cores 12-14
# (BENCH_CORE, a taskset list: ours reads and compiles a large dictionary on a few threads, the
# reference on one), under /usr/bin/time: the medians of elapsed time and of peak resident memory,
# the spread (lowest-highest), and ours as a ratio of the reference's.
set -euo pipefail

reference=${1:?usage: compare_dictionary_loading.sh REFERENCE [MB...]}
shift

sizes=("$@")
[ $# -gt 0 ] || sizes=(25 100)
here=$(cd "$(dirname "$0")/../.." && pwd)
ours=${MORVELLE_CONVERT:-$here/build/bin/morvelle-convert}
writer=${OCD2_WRITE:-$here/build/bin/ocd2-write}
rounds=${ROUNDS:-3}
core=${BENCH_CORE:-12-14}

for program in "$reference" "$ours" "$writer" /usr/bin/time; do
    [ -x "$program" ] || { echo "compare_dictionary_loading: no program at $program" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

make_dictionary() {
    python3 - "$1" "$2" <<'EOF'
import random, sys
size, out = int(sys.argv[1]) * 1000 * 1000, sys.argv[2]
rng = random.Random(23)
chars = [chr(c) for c in range(0x4E00, 0x4E00 + 3500)]
seen, total = set(), 0
with open(out, 'w', encoding='utf-8') as f:
    while total < size:
        n = rng.choice((2, 2, 2, 3, 3, 4, 5))
        key = ''.join(rng.choice(chars) for _ in range(n))
        if key in seen:
            continue
        seen.add(key)
        values = [''.join(rng.choice(chars) for _ in range(n))
                  for _ in range(rng.choice((1, 1, 1, 2, 3)))]
        line = key + '\t' + ' '.join(values) + '\n'
        f.write(line)
        total += len(line.encode())
EOF
}

configuration() { # TYPE FILE
    printf '{"name":"big","segmentation":{"type":"mmseg","dict":{"type":"%s","file":"%s"}},' "$1" "$2"
    printf '"conversion_chain":[{"dict":{"type":"%s","file":"%s"}}]}\n' "$1" "$2"
}

# One run: "seconds kilobytes", or the failure.
measure() { # PROGRAM CONFIG
    local out
    out=$(cd "$scratch" && taskset -c "$core" /usr/bin/time -f '%e %M' "$1" -c "$2" -i line.txt \
        2>&1 >/dev/null) || { echo "failed: $out" >&2; return 1; }
    echo "$out" | tail -n 1
}

# The median and spread of a column of numbers.
summary() {
    sort -g | awk '{ v[NR] = $1 } END { printf "%s (%s-%s)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

echo '一丁七' >"$scratch/line.txt"
printf '%-10s %-5s  %-28s %-28s %-30s %-30s %s\n' dictionary kind "reference s" "ours s" \
    "reference MB" "ours MB" "ours/reference (time, memory)"
for mb in "${sizes[@]}"; do
    text="d$mb.txt"
    make_dictionary "$mb" "$scratch/$text"
    "$writer" "$scratch/$text" "$scratch/d$mb.ocd2"
    configuration text "$text" >"$scratch/text$mb.json"
    configuration ocd2 "d$mb.ocd2" >"$scratch/ocd2$mb.json"
    for kind in text ocd2; do
        config="$scratch/$kind$mb.json"
        : >"$scratch/ref" ; : >"$scratch/ours"
        for _ in $(seq "$rounds"); do
            measure "$reference" "$config" >>"$scratch/ref"
            measure "$ours" "$config" >>"$scratch/ours"
        done
        refTime=$(cut -d' ' -f1 "$scratch/ref" | median)
        oursTime=$(cut -d' ' -f1 "$scratch/ours" | median)
        refMemory=$(cut -d' ' -f2 "$scratch/ref" | median)
        oursMemory=$(cut -d' ' -f2 "$scratch/ours" | median)
        printf '%-10s %-5s  %-28s %-28s %-30s %-30s %.2f, %.2f\n' \
            "$(du -m "$scratch/$( [ $kind = text ] && echo "$text" || echo "d$mb.ocd2")" | cut -f1) MB" \
            "$kind" \
            "$(cut -d' ' -f1 "$scratch/ref" | summary)" \
            "$(cut -d' ' -f1 "$scratch/ours" | summary)" \
            "$(cut -d' ' -f2 "$scratch/ref" | awk '{ print $1 / 1024 }' | summary)" \
            "$(cut -d' ' -f2 "$scratch/ours" | awk '{ print $1 / 1024 }' | summary)" \
            "$(awk -v a="$oursTime" -v b="$refTime" 'BEGIN { print a / b }')" \
            "$(awk -v a="$oursMemory" -v b="$refMemory" 'BEGIN { print a / b }')"
    done
done

#!/bin/bash
# Every speed figure of morvelle-convert in one run, beside the reference converter and the npm
# peers simplecc-wasm and opencc-js, on the same files:
#   1. the 16 configurations on one core, 100 MB of real text each;
#   2. one line of 30 MB (no line break until its last byte), every configuration;
#   3. phrase conversions from and to UTF-16LE/BE, UTF-32LE/BE, GBK, GB18030 and Big5, beside
#      the same text's UTF-8 conversion;
#   4. all cores: s2t and s2twp to a file on several threads beside one thread and beside cp,
#      their --ambiguities records too, and the most resident memory over a GiB;
#   5. start-up: one line.
#
#   bench/compare_speed.sh REFERENCE        (or MORVELLE_REFERENCE=path bench/compare_speed.sh)
#
# Text: Debian's fortunes-zh (/usr/share/games/fortunes/chinese) repeated to 100 MB; the
# configurations that read traditional text read the reference's s2t conversion of it. Each
# figure is the median of several rounds; in each round every contender runs once, in turns, so
# a busy moment weighs on all alike; the spread is (slowest - fastest) / median. Every run reads
# a file in the page cache and writes to /dev/null (section 4: to a file).
#
# Settings (environment):
#   MORVELLE_CONVERT        our program (build/bin/morvelle-convert)
#   MORVELLE_BASELINE       another build of it, measured beside ours in every row ("before")
#   MORVELLE_BENCH_ROUNDS   rounds (5)
#   MORVELLE_BENCH_CPU      the core of the one-core figures (12)
#   MORVELLE_BENCH_CPUS     the cores of section 4 (all)
#   MORVELLE_BENCH_SIZE_MB  the text's size (100)
#   MORVELLE_BENCH_SECTIONS which of configurations line encodings cores start (all)
#   MORVELLE_BENCH_CONFIGURATIONS  the configurations of sections 1 and 2 (all 16)
#   MORVELLE_BENCH_PEERS    the folder the npm peers are installed into, pinned, on first use
#                           (~/.cache/morvelle/bench-peers); "none" leaves them out
#   MORVELLE_BENCH_SCRATCH  where the texts go (a new temporary folder, removed at the end;
#                           about 2 GB, most of it for section 4's GiB)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
reference=${1:-${MORVELLE_REFERENCE:-}}
ours=${MORVELLE_CONVERT:-$here/../build/bin/morvelle-convert}
baseline=${MORVELLE_BASELINE:-}
rounds=${MORVELLE_BENCH_ROUNDS:-5}
cpu=${MORVELLE_BENCH_CPU:-12}
cpus=${MORVELLE_BENCH_CPUS:-0-$(($(nproc) - 1))}
size_mb=${MORVELLE_BENCH_SIZE_MB:-100}
sections=${MORVELLE_BENCH_SECTIONS:-configurations line encodings cores start}
configurations=${MORVELLE_BENCH_CONFIGURATIONS:-s2t t2s s2tw tw2s s2hk hk2s s2twp tw2sp s2hkp hk2sp t2tw tw2t t2hk hk2t t2jp jp2t}
peers_dir=${MORVELLE_BENCH_PEERS:-${XDG_CACHE_HOME:-$HOME/.cache}/morvelle/bench-peers}
fortunes=/usr/share/games/fortunes/chinese
simplecc_version=1.1.1
opencc_js_version=1.4.2

[ -n "$reference" ] || { echo "usage: compare_speed.sh REFERENCE (or MORVELLE_REFERENCE)" >&2; exit 2; }
[ -x "$reference" ] || { echo "no reference converter at $reference" >&2; exit 1; }
[ -x "$ours" ] || { echo "no morvelle-convert at $ours; build it first" >&2; exit 1; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "no baseline at $baseline" >&2; exit 1; }
[ -r "$fortunes" ] || { echo "needs $fortunes (apt-get install fortunes-zh)" >&2; exit 1; }
for tool in taskset python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

scratch=${MORVELLE_BENCH_SCRATCH:-}
if [ -z "$scratch" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch"

wants() { [[ " $sections " == *" $1 "* ]]; }

# --- the npm peers, pinned, outside the tree ---------------------------------------------------
peers=()
if [ "$peers_dir" != none ] && command -v node >/dev/null && command -v npm >/dev/null; then
    if [ ! -f "$peers_dir/node_modules/simplecc-wasm/package.json" ] ||
        [ ! -f "$peers_dir/node_modules/opencc-js/package.json" ]; then
        mkdir -p "$peers_dir"
        (cd "$peers_dir" && npm install --no-save --no-audit --no-fund --loglevel=error \
            "simplecc-wasm@$simplecc_version" "opencc-js@$opencc_js_version" >/dev/null)
    fi
    peers=(simplecc-wasm opencc-js)
fi

# --- the texts ---------------------------------------------------------------------------------
simplified=$scratch/simplified.txt
traditional=$scratch/traditional.txt
while [ "$(stat -c %s "$simplified" 2>/dev/null || echo 0)" -lt $((size_mb * 1000000)) ]; do
    cat "$fortunes" >>"$simplified"
done
[ -s "$traditional" ] || "$reference" -c s2t -i "$simplified" >"$traditional"
bytes=$(stat -c %s "$simplified")

# The configurations that read traditional text read the traditional one.
text_of() {
    case $1 in
    s2*) echo "$simplified" ;;
    *) echo "$traditional" ;;
    esac
}

# One line of 30 MB of a text: its line breaks taken out.
line_of() {
    local line=$scratch/line-$(basename "$1")
    [ -s "$line" ] || head -c 30000000 "$1" | tr -d '\n' >"$line"
    echo "$line"
}

# --- timing ------------------------------------------------------------------------------------
# Wall-clock nanoseconds of one run of a command, its output to /dev/null; "fail" if it failed.
time_ns() {
    local start end
    start=$(date +%s%N)
    local status=0
    "$@" >/dev/null 2>"$scratch/last-error" || status=$?
    end=$(date +%s%N)
    case $status in
    0) echo $((end - start)) ;;
    3) echo absent ;; # a peer without the configuration
    *) echo fail ;;
    esac
}

# The median and the spread of nanoseconds on standard input, one a line: "median spread%"
# (printed as floating point: some awks print %d no higher than 2^31 - 1).
summary() {
    sort -n | awk '{ t[NR] = $1 } END {
        if (NR == 0) { print "- -"; exit }
        m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "%.0f %.0f\n", m, 100 * (t[NR] - t[1]) / m }'
}

# Runs each contender `rounds` times, in turns; contenders are names whose command is in
# run_NAME (a function of the round's arguments). Leaves NAME's median in median[NAME] and its
# spread in spread[NAME] ("-" where it failed or does not apply).
declare -A median spread
measure() {
    local name round t
    for name in "$@"; do : >"$scratch/times.$name"; done
    for round in $(seq "$rounds"); do
        for name in "$@"; do
            [ -f "$scratch/times.$name" ] || continue
            t=$(time_ns "run_$name")
            if [ "$t" = absent ]; then
                rm -f "$scratch/times.$name"
            elif [ "$t" = fail ]; then
                rm -f "$scratch/times.$name" # no figure
                echo "    ($name failed: $(head -c 200 "$scratch/last-error"))" >&2
            else
                echo "$t" >>"$scratch/times.$name"
            fi
        done
    done
    for name in "$@"; do
        if [ -s "$scratch/times.$name" ]; then
            read -r median[$name] spread[$name] < <(summary <"$scratch/times.$name")
        else
            median[$name]=-
            spread[$name]=-
        fi
    done
}

mbps() { # bytes nanoseconds
    [ "$2" = - ] && { echo -; return; }
    awk -v b="$1" -v ns="$2" 'BEGIN { printf "%.0f", b / 1e6 / (ns / 1e9) }'
}
times_faster() { # how many times faster the second is than the first (nanoseconds of each)
    { [ "$1" = - ] || [ "$2" = - ]; } && { echo -; return; }
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}
cell() { # bytes name: "MB/s ±spread%"
    [ "${median[$2]}" = - ] && { echo -; return; }
    echo "$(mbps "$1" "${median[$2]}") ±${spread[$2]}%"
}

one_core() { taskset -c "$cpu" "$@"; }

# A table's header: the conversion, ours, the baseline where there is one, the reference and the
# named peers, each with how many times faster ours is.
table_header() {
    local header="| conversion | morvelle |" peer
    [ -z "$baseline" ] || header+=" baseline | × baseline |"
    header+=" reference | × reference |"
    for peer in "$@"; do header+=" $peer | × $peer |"; done
    echo "$header"
    echo "$header" | sed 's/[^|]*/---/g; s/^---//; s/---$//'
}

# Its row for one conversion of `size` bytes, from the medians measure() left.
table_row() { # configuration size peers...
    local configuration=$1 size=$2 row peer
    shift 2
    row="| $configuration | $(cell "$size" ours) |"
    [ -z "$baseline" ] ||
        row+=" $(cell "$size" baseline) | $(times_faster "${median[baseline]}" "${median[ours]}") |"
    for peer in reference "$@"; do
        row+=" $(cell "$size" "$peer") | $(times_faster "${median[$peer]}" "${median[ours]}") |"
    done
    echo "$row"
}

echo "morvelle-convert: $ours"
[ -z "$baseline" ] || echo "baseline: $baseline"
echo "reference: $reference; peers: ${peers[*]:-none}"
echo "text: $fortunes repeated, $bytes bytes; $rounds rounds, median and spread; one core is" \
    "core $cpu, all cores $cpus; load before the run: $(cut -d' ' -f1-3 /proc/loadavg)"

contenders=(ours)
[ -z "$baseline" ] || contenders+=(baseline)

# --- 1. the configurations, one core -----------------------------------------------------------
if wants configurations; then
    echo
    echo "## 1. 100 MB, one core (MB/s of the input; × = times faster than the other)"
    table_header "${peers[@]}"
    for configuration in $configurations; do
        text=$(text_of "$configuration")
        size=$(stat -c %s "$text")
        run_ours() { one_core "$ours" -c "$configuration" "$text"; }
        run_baseline() { one_core "$baseline" -c "$configuration" "$text"; }
        run_reference() { one_core "$reference" -c "$configuration" -i "$text"; }
        run_simplecc-wasm() {
            NODE_PATH=$peers_dir/node_modules one_core node "$here/peers/peer-convert.cjs" \
                simplecc-wasm "$configuration" "$text"
        }
        run_opencc-js() {
            NODE_PATH=$peers_dir/node_modules one_core node "$here/peers/peer-convert.cjs" \
                opencc-js "$configuration" "$text"
        }
        measure "${contenders[@]}" reference "${peers[@]}"
        table_row "$configuration" "$size" "${peers[@]}"
    done
fi

# --- 2. one line of 30 MB ----------------------------------------------------------------------
if wants line; then
    echo
    echo "## 2. one line of 30 MB, one core"
    table_header
    for configuration in $configurations; do
        text=$(line_of "$(text_of "$configuration")")
        size=$(stat -c %s "$text")
        run_ours() { one_core "$ours" -c "$configuration" "$text"; }
        run_baseline() { one_core "$baseline" -c "$configuration" "$text"; }
        run_reference() { one_core "$reference" -c "$configuration" -i "$text"; }
        measure "${contenders[@]}" reference
        table_row "$configuration" "$size"
    done
fi

# --- 3. encodings ------------------------------------------------------------------------------
# The same characters in every encoding: the lines of the simplified text that GBK holds, and
# whose s2t and s2twp conversions GBK holds; for Big5, the lines of the traditional text that
# Big5 holds, converted and written by the same configurations. Each row's UTF-8 figure is the
# same text's, measured in the same rounds; a ratio of 1 is as fast as UTF-8.
if wants encodings; then
    for text in simplified traditional; do
        [ -s "$scratch/enc-$text.UTF-8" ] && continue
        for configuration in s2t s2twp; do
            "$ours" -c "$configuration" "$scratch/$text.txt" >"$scratch/enc-$text.$configuration"
        done
        python3 - "$scratch/$text.txt" "$scratch/enc-$text" "$text" <<'EOF'
import sys
source, prefix, kind = sys.argv[1:]
codec = 'gbk' if kind == 'simplified' else 'big5'
# Where the codecs of Qt and Python might disagree (kana, symbols), lines are left out: only
# ASCII, CJK ideographs and CJK and full-width punctuation are kept.
def plain(text):
    return all(c < '\x80' or '\u4e00' <= c <= '\u9fff' or '\u3000' <= c <= '\u303f' or
               '\uff00' <= c <= '\uffef' for c in text)
def lines(path):
    with open(path, 'rb') as f:
        return f.read().split(b'\n')
kept = []
for line, s2t, s2twp in zip(lines(source), lines(prefix + '.s2t'), lines(prefix + '.s2twp')):
    try:
        for text in (line, s2t, s2twp):
            text.decode('utf-8').encode(codec)
            if not plain(text.decode('utf-8')):
                raise UnicodeError
    except UnicodeError:
        continue
    kept.append(line)
text = b'\n'.join(kept) + b'\n'
encodings = {'UTF-16LE': 'utf-16-le', 'UTF-16BE': 'utf-16-be', 'UTF-32LE': 'utf-32-le',
             'UTF-32BE': 'utf-32-be', 'GBK': 'gbk', 'GB18030': 'gb18030'}
if kind == 'traditional':
    encodings = {'Big5': 'big5'}
encodings['UTF-8'] = 'utf-8'
for name, python_name in encodings.items():
    with open(prefix + '.' + name, 'wb') as f:
        f.write(text.decode('utf-8').encode(python_name))
EOF
    done
    echo
    echo "## 3. encodings, one core: each way beside the same text's UTF-8 to UTF-8 (same rounds)"
    echo "| conversion | encoding | build | UTF-8 → UTF-8 | E → E | × UTF-8 | E → UTF-8 | × UTF-8 | UTF-8 → E | × UTF-8 |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    # Each build's ways beside its own UTF-8 figure; the baseline's in the same rounds.
    encoding_row() { # configuration encoding build prefix
        local u=$4utf8 b=$4both i=$4in o=$4out
        echo "| $1 | $2 | $3 | $(cell "$size" "$u") |" \
            "$(cell "$size" "$b") | $(times_faster "${median[$u]}" "${median[$b]}") |" \
            "$(cell "$size" "$i") | $(times_faster "${median[$u]}" "${median[$i]}") |" \
            "$(cell "$size" "$o") | $(times_faster "${median[$u]}" "${median[$o]}") |"
    }
    # way program: one run of the way (utf8, both, in, out) with that program
    run_way() {
        case $1 in
        utf8) one_core "$2" -c "$configuration" "$utf8" ;;
        both) one_core "$2" -c "$configuration" --encoding "$encoding" "$encoded" ;;
        in) one_core "$2" -c "$configuration" --input-encoding "$encoding" "$encoded" ;;
        out) one_core "$2" -c "$configuration" --output-encoding "$encoding" "$utf8" ;;
        esac
    }
    for way in utf8 both in out; do
        eval "run_ours_$way() { run_way $way \"\$ours\"; }"
        eval "run_baseline_$way() { run_way $way \"\$baseline\"; }"
    done
    for configuration in s2t s2twp; do
        for encoding in UTF-16LE UTF-16BE UTF-32LE UTF-32BE GBK GB18030 Big5; do
            text=simplified
            [ "$encoding" = Big5 ] && text=traditional
            utf8=$scratch/enc-$text.UTF-8
            encoded=$scratch/enc-$text.$encoding
            size=$(stat -c %s "$utf8")
            ways=(ours_utf8 ours_both ours_in ours_out)
            [ -z "$baseline" ] || ways+=(baseline_utf8 baseline_both baseline_in baseline_out)
            measure "${ways[@]}"
            encoding_row "$configuration" "$encoding" morvelle ours_
            [ -z "$baseline" ] || encoding_row "$configuration" "$encoding" baseline baseline_
        done
    done
    echo "(MB/s of the UTF-8 text's size in every column; × UTF-8 is the UTF-8 time over this one's.)"
fi

# --- 4. all cores --------------------------------------------------------------------------------
if wants cores; then
    echo
    echo "## 4. all cores ($cpus), to a file"
    threaded=no
    "$ours" --help | grep -q -- '--jobs' && threaded=yes
    output=$scratch/output.txt
    run_cp() { taskset -c "$cpus" cp "$simplified" "$output"; }
    # $options: none, or --ambiguities (its records instead of the text)
    run_threads() {
        taskset -c "$cpus" "$ours" $options -c "$configuration" "$simplified" -o "$output"
    }
    run_one() {
        if [ $threaded = yes ]; then
            taskset -c "$cpus" "$ours" --jobs 1 $options -c "$configuration" "$simplified" \
                -o "$output"
        else
            taskset -c "$cpus" "$ours" $options -c "$configuration" "$simplified" -o "$output"
        fi
    }
    # The baseline as it runs by default (one thread where it has no --jobs).
    run_baseline() {
        taskset -c "$cpus" "$baseline" $options -c "$configuration" "$simplified" -o "$output"
    }
    header="| conversion | one thread | default threads | × one thread | cp | of cp's rate |"
    [ -z "$baseline" ] || header+=" baseline, default | × baseline |"
    echo "$header"
    echo "$header" | sed 's/[^|]*/---/g; s/^---//; s/---$//'
    for run in s2t s2twp "s2t --ambiguities" "s2twp --ambiguities"; do
        configuration=${run%% *}
        options=${run#"$configuration"}
        contenders4=(one threads cp)
        [ -z "$baseline" ] || contenders4+=(baseline)
        measure "${contenders4[@]}"
        row="| $configuration$options | $(cell "$bytes" one) | $(cell "$bytes" threads) |"
        row+=" $(times_faster "${median[one]}" "${median[threads]}") | $(cell "$bytes" cp) |"
        row+=" $(times_faster "${median[cp]}" "${median[threads]}") |"
        [ -z "$baseline" ] ||
            row+=" $(cell "$bytes" baseline) | $(times_faster "${median[baseline]}" "${median[threads]}") |"
        echo "$row"
    done
    [ $threaded = yes ] || echo "(this build has no --jobs: its default is one thread)"
    rm -f "$output"
    gib=$scratch/gib.txt
    for k in $(seq $(((1073741824 + bytes - 1) / bytes))); do cat "$simplified"; done >"$gib"
    for configuration in s2t s2twp; do
        kib=$(/usr/bin/time -f %M taskset -c "$cpus" "$ours" -c "$configuration" "$gib" \
            -o "$output" 2>&1 >/dev/null | tail -1)
        echo "most resident memory, $configuration over $(stat -c %s "$gib") bytes to a file," \
            "default threads:" \
            "$((kib / 1024)) MiB"
    done
    rm -f "$gib" "$output"
fi

# --- 5. start-up ---------------------------------------------------------------------------------
if wants start; then
    echo
    echo "## 5. start-up: one line, s2t, program start included (milliseconds)"
    echo "我的头发很长，鼠标和软件在里面。" >"$scratch/one-line.txt"
    run_ours() { one_core "$ours" -c s2t "$scratch/one-line.txt"; }
    run_baseline() { one_core "$baseline" -c s2t "$scratch/one-line.txt"; }
    run_reference() { one_core "$reference" -c s2t -i "$scratch/one-line.txt"; }
    saved=$rounds
    rounds=$((rounds * 4))
    measure "${contenders[@]}" reference
    rounds=$saved
    for name in "${contenders[@]}" reference; do
        echo "$name: $(awk -v n="${median[$name]}" 'BEGIN { printf "%.1f", n / 1e6 }') ms ±${spread[$name]}%"
    done
fi

#!/bin/bash
# The Taiwan refinements beside the OpenCC standards they refine: round-trip errors on Taiwan
# text and speed, each measured in the same run as its baseline.
#
#   bench/taiwan/refinements.sh REFERENCE [TAIWAN_TEXT]
#
# REFERENCE is the reference converter's program; it makes the simplified text of each round
# trip (tw2s, tw2sp), and its own s2tw and s2twp are shown beside ours. TAIWAN_TEXT is text
# written by people in Taiwan's characters, one segment a line (by default dev-zh-tw.txt of the
# accuracy folder, $MORVELLE_ACCURACY or ../shared/accuracy beside the repository, whose
# roundtrip.py counts the errors). Besides the whole text, its first and second halves by lines
# are shown apart: the refinements were tuned on the first half only.
#
# Texts of other kinds, fetched pinned from Debian into $MORVELLE_BENCH_CACHE
# (~/.cache/morvelle/bench): the prose of debian-reference-zh-tw and maint-guide-zh-tw, which
# are in Taiwan's characters (they show OpenCC's own errors, so they were made with it); and
# fortunes-zh converted by the reference's s2tw, a text OpenCC made by construction. On such
# text every place where a refinement differs from OpenCC counts as an error: the figures bound
# how far the refinements stray, and the judged sample in the closing note says whether they
# stray for the better.
#
# Speed: 20 MB of simplified prose (fortunes-zh through t2s), each conversion on one core
# (taskset -c 12), five rounds in turns; the median and the spread of each, and the refinement's
# speed as a share of its OpenCC standard's; and, through bench/phrase/phrase-convert where it
# is built ($PHRASE_CONVERT), each refinement with its chain lane and with it switched off.
set -euo pipefail

reference=${1:?usage: refinements.sh REFERENCE [TAIWAN_TEXT]}
root="$(cd "$(dirname "$0")/../.." && pwd)"
accuracy=${MORVELLE_ACCURACY:-"$root/../shared/accuracy"}
taiwan=${2:-"$accuracy/dev-zh-tw.txt"}
roundtrip="$accuracy/roundtrip.py"
ours=${MORVELLE_CONVERT:-"$root/build/bin/morvelle-convert"}
cache=${MORVELLE_BENCH_CACHE:-"${XDG_CACHE_HOME:-$HOME/.cache}/morvelle/bench"}
fortunes=/usr/share/games/fortunes/chinese
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for need in "$reference" "$ours" "$roundtrip" "$taiwan"; do
    [ -e "$need" ] || { echo "refinements.sh: $need is missing" >&2; exit 1; }
done
[ -f "$fortunes" ] || { echo "refinements.sh: install fortunes-zh for $fortunes" >&2; exit 1; }

# fetch_deb NAME VERSION SHA256: the package's file in the cache, checked.
fetch_deb() {
    local deb="$cache/$1_$2_all.deb"
    mkdir -p "$cache"
    if [ ! -f "$deb" ]; then
        (cd "$cache" && apt-get download "$1=$2" >/dev/null 2>&1) ||
            { echo "refinements.sh: apt-get could not download $1 $2" >&2; exit 1; }
    fi
    if [ "$(sha256sum "$deb" | cut -d' ' -f1)" != "$3" ]; then
        rm -f "$deb"
        echo "refinements.sh: $1 $2 does not match its pinned SHA-256" >&2
        exit 1
    fi
    dpkg-deb -x "$deb" "$work/docs"
}

# The Chinese lines of HTML pages, without markup or program listings.
html_prose() {
    python3 - "$@" <<'EOF'
import html, re, sys
for path in sorted(sys.argv[1:]):
    page = open(path, encoding='utf-8', errors='replace').read()
    page = re.sub(r'(?s)<(script|style|pre).*?</\1>', '', page)
    for line in html.unescape(re.sub(r'<[^>]+>', '', page)).split('\n'):
        line = line.strip()
        if len(re.findall(r'[\u4e00-\u9fff]', line)) >= 4:
            print(line)
EOF
}

python3 - "$taiwan" "$work/first-half.txt" "$work/second-half.txt" <<'EOF'
import sys
lines = open(sys.argv[1], encoding='utf-8').read().split('\n')
if lines and lines[-1] == '':
    lines.pop()
half = len(lines) // 2
for path, part in ((sys.argv[2], lines[:half]), (sys.argv[3], lines[half:])):
    open(path, 'w', encoding='utf-8').write('\n'.join(part) + '\n')
EOF
fetch_deb debian-reference-zh-tw 2.100 d2785bbfcb9c3eb6343a37520df595a720bb30fa634d4cf0750d1c04a0226057
fetch_deb maint-guide-zh-tw 1.2.53 5f70f36f239c6378ef01215e7ba530d236ce0987a6d235e2b70ef089ae9823c8
html_prose $(find "$work/docs" -name '*.html') > "$work/debian-docs.txt"
"$reference" -c s2tw < "$fortunes" > "$work/fortunes-s2tw.txt"

errors() { # TEXT BACK FORWARD...: "N per 1,000"
    python3 "$roundtrip" "$1" "$reference -c $2" "$3" | sed -n 's/.*: \(.*\) per 1,000/\1/p'
}

echo "== round trip: Han characters that differ, per 1,000 (lower is better)"
printf '%-26s %8s %8s %8s %8s %8s %8s\n' text "ref s2tw" s2tw s2tw+ "ref twp" s2twp s2twp+
for text in "$taiwan" "$work/first-half.txt" "$work/second-half.txt" "$work/debian-docs.txt" \
    "$work/fortunes-s2tw.txt"; do
    printf '%-26s %8s %8s %8s %8s %8s %8s\n' "$(basename "$text")" \
        "$(errors "$text" tw2s "$reference -c s2tw")" "$(errors "$text" tw2s "$ours -c s2tw")" \
        "$(errors "$text" tw2s "$ours -c s2tw+")" "$(errors "$text" tw2sp "$reference -c s2twp")" \
        "$(errors "$text" tw2sp "$ours -c s2twp")" "$(errors "$text" tw2sp "$ours -c s2twp+")"
done
echo "(tuned on first-half.txt only; debian-docs.txt and fortunes-s2tw.txt were made with OpenCC)"

echo "== speed: 20 MB of simplified prose, one core, five rounds in turns"
"$ours" -c t2s "$fortunes" > "$work/one.txt"
for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$work/one.txt"; done > "$work/prose.txt"
size=$(stat -c %s "$work/prose.txt")
# The refinements with their lane and with it switched off (each stage through its own lane),
# through the bench program that can switch it, where it is built: what the lane brings.
phrase_convert=${PHRASE_CONVERT:-"$root/build/bin/phrase-convert"}
lanes=()
[ -x "$phrase_convert" ] && lanes=(s2tw+/lane s2tw+/stage s2twp+/lane s2twp+/stage)
for round in 1 2 3 4 5; do
    for conversion in s2tw s2tw+ s2twp s2twp+ "${lanes[@]}"; do
        start=$(date +%s.%N)
        case $conversion in
        */lane) taskset -c 12 "$phrase_convert" -c "${conversion%/*}" < "$work/prose.txt" > /dev/null ;;
        */stage)
            taskset -c 12 "$phrase_convert" -c "${conversion%/*}" --lane stage < "$work/prose.txt" \
                > /dev/null ;;
        *) taskset -c 12 "$ours" -c "$conversion" "$work/prose.txt" > /dev/null ;;
        esac
        echo "$conversion $(echo "$(date +%s.%N) - $start" | bc)" >> "$work/times"
    done
done
python3 - "$work/times" "$size" <<'EOF'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, seconds = line.split()
    times.setdefault(name, []).append(float(seconds))
mb = int(sys.argv[2]) / 1e6
speed = {name: mb / statistics.median(values) for name, values in times.items()}
for name, values in times.items():
    print(f'{name:12} {speed[name]:7.1f} MB/s (median of {len(values)}; '
          f'{mb / max(values):.1f}-{mb / min(values):.1f})')
for refined, standard in (('s2tw+', 's2tw'), ('s2twp+', 's2twp')):
    print(f'{refined} at {speed[refined] / speed[standard]:.2f}x the speed of {standard}')
for refined in ('s2tw+', 's2twp+'):
    if refined + '/lane' in speed:
        print(f'{refined}: its lane {speed[refined + "/lane"] / speed[refined + "/stage"]:.2f}x '
              'as fast as its stages each through their own lane (phrase-convert)')
EOF

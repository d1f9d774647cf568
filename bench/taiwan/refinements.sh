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
# are shown apart: the refinements were tuned on the first half (and the tuning translations)
# only.
#
# More Taiwan text, fetched pinned from Debian into $MORVELLE_BENCH_CACHE
# (~/.cache/morvelle/bench): the zh_TW translations of 24 packages, half of them (by package)
# held out. Texts of other kinds: the prose of debian-reference-zh-tw and maint-guide-zh-tw, which
# are in Taiwan's characters (they show OpenCC's own errors, so they were made with it); and
# fortunes-zh converted by the reference's s2tw, a text OpenCC made by construction. On such
# text every place where a refinement differs from OpenCC counts as an error: the figures bound
# how far the refinements stray, and the judged sample in the closing note says whether they
# stray for the better.
#
# Speed: 20 MB of simplified prose (fortunes-zh through t2s), each conversion on one core
# (taskset -c 12), five rounds in turns; the median and the spread of each, and the refinement's
# speed as a share of its OpenCC standard's; and, through bench/phrase/phrase-convert where it
# is built ($PHRASE_CONVERT), each refinement with its lanes and with them switched off: the
# chain lane over the lattice alone (--lane chain, no fused lane where the lattice reads as
# longest match does), and each stage through its own lane (--lane stage).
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

# fetch_deb NAME VERSION ARCHITECTURE SHA256 INTO: the package's file in the cache, checked,
# unpacked into INTO.
fetch_deb() {
    local deb="$cache/$1_${2/:/%3a}_$3.deb"
    mkdir -p "$cache"
    if [ ! -f "$deb" ]; then
        (cd "$cache" && apt-get download "$1=$2" >/dev/null 2>&1) ||
            { echo "refinements.sh: apt-get could not download $1 $2" >&2; exit 1; }
    fi
    if [ "$(sha256sum "$deb" | cut -d' ' -f1)" != "$4" ]; then
        rm -f "$deb"
        echo "refinements.sh: $1 $2 does not match its pinned SHA-256" >&2
        exit 1
    fi
    mkdir -p "$5"
    dpkg-deb -x "$deb" "$5"
}

# Taiwan translations of Debian packages (their zh_TW catalogues), written by Taiwan's
# translators. In name order, every other package is held out (the first, the third...), never
# used to tune; the others join dev-zh-tw.txt's first half as tuning text.
translations="
aptitude-common 0.8.13-5 all 3310ec70a514fbebd7082059d5cebf97e82485abfcb13c9ad21858e09abadc36
evince-common 43.1-2+deb12u1 all 777ea7d094db2acd7b385e272b0ba6cf03c7e45d574e6f2c689b507de3d95dbb
evolution-data-server-common 3.46.4-2+deb12u1 all 0cd32d4dec7d0b553d390fc68b62ab769fc5031da20d47d7a3b8bf8b9f29b28c
file-roller 43.0-1 amd64 2bb8ba003a234b82228154ca5555c55e464b010d1d866605658d1cd510e52de2
gcc-12-locales 12.2.0-14+deb12u1 all a701516b5e34086f478b0a329dfd9dd8e1695e8bac5917a6b162a87719abe28f
gedit-common 44.2-1 all 3d9446b4ddcc7db0df41d9ee7f71b60a1d29ad688b6acbe04fe6fbea3461d5ef
gnome-control-center-data 1:43.6-2~deb12u1 all f76430c1f6db2be884bbc0e37cfa43752b49d252abb94d9cce494e8cdd8882a1
gnome-shell-common 43.9-0+deb12u2 all 9e70b13b77e684b024732b10be4998474cede77f633b06bc35e483b06a678d9f
gnome-software-common 43.5-1~deb12u2 all eea880e5fbf282d281f9e2e5fca7217763733ceb76076a597ab049a0cff6efa5
gnome-system-monitor 42.0-2 amd64 fb6f0c54b9af1a17e1d047dccbe4a8df6b54fe2cde4cb6a214d78dabbee3ea68
gnome-terminal-data 3.46.8-1 all 7702598bf2f81b6ec713d14867e367d9f5f2f91580c233db0dadc4c31c2f227d
grub-common 2.06-13+deb12u2 amd64 fa2a91e48bb85effb1d9e22e16d83774e6de0ae6167268e8150e76ae963ec671
inkscape 1.2.2-2+deb12u1 amd64 838dc6b30685055a4ff963931c458e5ea3e3fb0459c43a890a85663339233032
libgtk-4-common 4.8.3+ds-2+deb12u1 all 84a5657712815c9389dea39a20f89bc0e02db70deb1f288e19ce6b0fb83f4093
libreoffice-l10n-zh-tw 4:7.4.7-1+deb12u14 all c31489b9f3600dac0a57b5abaaa0dda243cc3ced0e1733f9cdc94cfe9dfc2e81
mutter-common 43.8-0+deb12u1 all 9cdc52dbd7a2fd96effb37de6a8ba147b4249f03eb6fb3caabc251ecbc38e95d
nautilus-data 43.2-1 all 2b0ba8ce95bbd9007ab4ff34070f67c2d41ca5c0b155bf8a12776f2ebb9b1481
poedit-common 3.2.2-1 all a4c839be792587deb7fbc813fee93dd10ddb762a05679a32e66c5df12d234e03
rhythmbox-data 3.4.6-2 all 9eb244e46496ee6f7f0710d82a62b6fa1129e08eff198022a914f6b621c91a70
synaptic 0.91.3 amd64 e35be88cf6594ef058d85acdfbb3216d735939bf32ce99b63d7cb455ef4ed628
thunar-data 4.18.4-1 all 8837817dbb7bf69c031360cbbc6923a85e5f4ee95b807d103b971751fd3f4852
totem-common 43.0-2 all 23190cc8726d7b8bfe9a4362260cdb2c98d304b195104ffc7ea382593c991ad8
util-linux-locales 2.38.1-5+deb12u4 all 288b540ef5d295d7cc6df1f630fc506f99bbf229e91c1dd93ed74902153c9a56
vlc-l10n 3.0.24-0+deb12u1 all 11e65bcd6a1d4626b9e2d7388bb93c80edc46da82a6ca3b26d88f71edcb6f9b2
"

# The translations of unpacked packages, one line each (lines of two Han characters or more),
# without lines dev-zh-tw.txt has or an earlier package gave: the held-out packages' into
# $2, the others' into $3.
catalogue_lines() {
    python3 - "$taiwan" "$2" "$3" "$1"/* <<'EOF'
import os, re, struct, sys
han = re.compile(r'[\u3400-\u4dbf\u4e00-\u9fff\U00020000-\U0003ffff]')
def strings(path):
    data = open(path, 'rb').read()
    order = '<' if struct.unpack('<I', data[:4])[0] == 0x950412de else '>'
    count, _, table = struct.unpack(order + 'III', data[8:20])
    for k in range(count):
        length, offset = struct.unpack(order + 'II', data[table + 8 * k:table + 8 * k + 8])
        yield data[offset:offset + length].decode('utf-8', 'replace')
seen = set(open(sys.argv[1], encoding='utf-8').read().split('\n'))
outputs = [open(path, 'w', encoding='utf-8') for path in sys.argv[2:4]]
for index, folder in enumerate(sorted(sys.argv[4:])):
    for root, _, files in sorted(os.walk(folder)):
        if 'zh_TW' not in root:
            continue
        for name in sorted(files):
            if not name.endswith('.mo'):
                continue
            for text in strings(os.path.join(root, name)):
                for line in text.replace('\0', '\n').split('\n'):
                    line = line.strip()
                    if len(han.findall(line)) >= 2 and line not in seen:
                        seen.add(line)
                        outputs[index % 2].write(line + '\n')
EOF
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
fetch_deb debian-reference-zh-tw 2.100 all \
    d2785bbfcb9c3eb6343a37520df595a720bb30fa634d4cf0750d1c04a0226057 "$work/docs"
fetch_deb maint-guide-zh-tw 1.2.53 all \
    5f70f36f239c6378ef01215e7ba530d236ce0987a6d235e2b70ef089ae9823c8 "$work/docs"
html_prose $(find "$work/docs" -name '*.html') > "$work/debian-docs.txt"
"$reference" -c s2tw < "$fortunes" > "$work/fortunes-s2tw.txt"
while read -r name version architecture sha256; do
    [ -n "$name" ] && fetch_deb "$name" "$version" "$architecture" "$sha256" "$work/po/$name"
done <<< "$translations"
catalogue_lines "$work/po" "$work/translations-held-out.txt" "$work/translations-tuning.txt"

errors() { # TEXT BACK FORWARD...: "N per 1,000"
    python3 "$roundtrip" "$1" "$reference -c $2" "$3" | sed -n 's/.*: \(.*\) per 1,000/\1/p'
}

echo "== round trip: Han characters that differ, per 1,000 (lower is better)"
printf '%-26s %8s %8s %8s %8s %8s %8s\n' text "ref s2tw" s2tw s2tw+ "ref twp" s2twp s2twp+
for text in "$taiwan" "$work/first-half.txt" "$work/translations-tuning.txt" \
    "$work/second-half.txt" "$work/translations-held-out.txt" "$work/debian-docs.txt" \
    "$work/fortunes-s2tw.txt"; do
    printf '%-26s %8s %8s %8s %8s %8s %8s\n' "$(basename "$text")" \
        "$(errors "$text" tw2s "$reference -c s2tw")" "$(errors "$text" tw2s "$ours -c s2tw")" \
        "$(errors "$text" tw2s "$ours -c s2tw+")" "$(errors "$text" tw2sp "$reference -c s2twp")" \
        "$(errors "$text" tw2sp "$ours -c s2twp")" "$(errors "$text" tw2sp "$ours -c s2twp+")"
done
echo "(tuned on first-half.txt and translations-tuning.txt only; debian-docs.txt and"
echo " fortunes-s2tw.txt were made with OpenCC)"

# Classical verse, where OpenCC's phrases of the old language are right and a modern word list
# may break them: the places where each refinement departs from OpenCC's standard on fortunes-zh's
# Tang poems and Song lyrics (fewer is better; the closing note judges them).
echo "== departures from OpenCC on classical verse (tang300, song100)"
cat "$(dirname "$fortunes")/tang300" "$(dirname "$fortunes")/song100" > "$work/verse.txt"
for pair in "s2tw s2tw+" "s2twp s2twp+"; do
    set -- $pair
    "$reference" -c "$1" < "$work/verse.txt" > "$work/verse-opencc.txt"
    "$ours" -c "$2" < "$work/verse.txt" > "$work/verse-ours.txt"
    python3 - "$work/verse-opencc.txt" "$work/verse-ours.txt" "$2" <<'EOF'
import difflib, re, sys
han = re.compile(r'[\u3400-\u9fff]')
a, b = (open(path, encoding='utf-8').read().split('\n') for path in sys.argv[1:3])
differ = 0
for x, y in zip(a, b):
    for op, i1, i2, j1, j2 in difflib.SequenceMatcher(None, x, y, autojunk=False).get_opcodes():
        if op != 'equal':
            differ += max(len(han.findall(x[i1:i2])), len(han.findall(y[j1:j2])))
total = sum(len(han.findall(x)) for x in a)
print(f'{sys.argv[3]:7} {differ} of {total} Han characters differ from OpenCC')
EOF
done


echo "== speed: 20 MB of simplified prose, one core, five rounds in turns"
"$ours" -c t2s "$fortunes" > "$work/one.txt"
for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$work/one.txt"; done > "$work/prose.txt"
size=$(stat -c %s "$work/prose.txt")
# The refinements with their lane and with it switched off (each stage through its own lane),
# through the bench program that can switch it, where it is built: what the lane brings.
phrase_convert=${PHRASE_CONVERT:-"$root/build/bin/phrase-convert"}
lanes=()
[ -x "$phrase_convert" ] &&
    lanes=(s2tw+/lane s2tw+/chain s2tw+/stage s2twp+/lane s2twp+/chain s2twp+/stage)
for round in 1 2 3 4 5; do
    for conversion in s2tw s2tw+ s2twp s2twp+ "${lanes[@]}"; do
        start=$(date +%s.%N)
        case $conversion in
        */lane) taskset -c 12 "$phrase_convert" -c "${conversion%/*}" < "$work/prose.txt" > /dev/null ;;
        */chain | */stage)
            taskset -c 12 "$phrase_convert" -c "${conversion%/*}" --lane "${conversion#*/}" \
                < "$work/prose.txt" > /dev/null ;;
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
        lane = speed[refined + '/lane']
        print(f'{refined}: its lanes {lane / speed[refined + "/chain"]:.2f}x as fast as the chain '
              f'lane over the lattice alone, {lane / speed[refined + "/stage"]:.2f}x as fast as '
              'its stages each through their own lane (phrase-convert)')
EOF

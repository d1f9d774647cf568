#!/bin/bash
# Compares the phrase engine with the reference converter on every embedded configuration:
# large real texts, simplified and traditional, and a text of unusual characters.
#
#   bench/phrase/compare_reference.sh REFERENCE [TEXT...]
#
# REFERENCE is the reference converter's program. Without TEXTs: Debian's fortunes-zh repeated
# to 10 MB or more, the reference's s2t conversion of that, and a generated text of
# supplementary characters, ideographic description sequences, variation selectors,
# compatibility ideographs, mixed line breaks and byte order marks. PHRASE_CONVERT names our
# program (build/bin/phrase-convert by default).
#
# Two more texts have long lines, so that the reference's direct conversion meets phrases
# across its MiB boundaries: the fortunes' lines joined into lines of about 600 kB, and lines
# of nothing but the phrase 头发 (one of its boundaries falls inside a phrase).
#
# The reference converts its input a MiB at a time, each MiB apart from the next, so a phrase
# across such a boundary converts differently from the whole text; ours always converts the
# whole text. So the reference is fed line-aligned pieces under a MiB (and its outputs joined),
# which is the whole-text conversion; the direct comparison is reported too, with where its
# differences lie. The --ambiguities records are compared the same way, piece by piece.
set -euo pipefail

reference=${1:?usage: compare_reference.sh REFERENCE [TEXT...]}
shift
ours=${PHRASE_CONVERT:-"$(dirname "$0")/../../build/bin/phrase-convert"}
fortunes=/usr/share/games/fortunes/chinese
configurations="s2t t2s s2tw tw2s s2hk hk2s s2twp tw2sp s2hkp hk2sp t2tw tw2t t2hk hk2t t2jp jp2t"
mib=1048576

[ -x "$reference" ] || { echo "no reference converter at $reference" >&2; exit 1; }
[ -x "$ours" ] || { echo "no phrase-convert at $ours; build it first" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A text of the characters that trip converters up, each kind in several company.
unusual_text() {
    local k
    for k in $(seq 200); do
        printf '\xef\xbb\xbf头发⿰发头发，⿱⿰一二三发。⿰⿰⿰⿰⿰⿰⿰⿰⿰⿰⿰⿰⿰⿰⿰⿰⿰一二\r\n'
        printf '\U00020000发\U0002A6A5后面 \U0001F600干了\uFE00发\U000E0100里面\r'
        printf '\uF900\uF901\uFA0E\U0002F800\U0002F801 頭髮\uFE01 鼠标软件\n'
        printf 'SQL注入攻击，PN结；B超 U盘\t%d\r\n\uFEFF后\r面\n' "$k"
        printf '⿰发\n⿲一二三 ⿿发 ⿾头\r\n'
    done
}

# Five lines of 480 kB of 头发.
phrase_lines() {
    local line k
    line=$(for k in $(seq 800); do printf '%.0s头发' $(seq 100); done)
    for k in $(seq 5); do
        printf '%s\n' "$line"
    done
}

# About twenty characters around a byte, whole characters only, line breaks shown as ⏎.
around() {
    local from=$(($2 > 30 ? $2 - 30 : 1))
    tail -c +"$from" "$1" | head -c 60 | iconv -c -f UTF-8 -t UTF-8 | sed 's/\r/⏎/g' |
        paste -sd '⏎' || true
}

# The first difference between two files, with a few characters around it from each; sets
# difference_line.
first_difference() {
    local report byte
    report=$(cmp "$1" "$2" 2>&1 | head -1) || true
    byte=$(sed -n 's/.*byte \([0-9]*\).*/\1/p' <<<"$report")
    difference_line=$(sed -n 's/.*line \([0-9]*\).*/\1/p' <<<"$report")
    echo "    first difference at output byte $((byte - 1)), line $difference_line:"
    echo "      reference: ...$(around "$1" "$byte")..."
    echo "      ours:      ...$(around "$2" "$byte")..."
}

# A converter's output for line-aligned pieces under a MiB, joined.
in_pieces() {
    local text=$1 piece
    shift
    rm -f "$scratch"/piece.*
    split -C 1000000 -a 4 "$text" "$scratch/piece."
    for piece in "$scratch"/piece.*; do
        "$@" <"$piece" 2>/dev/null
    done
}

texts=("$@")
if [ ${#texts[@]} -eq 0 ]; then
    [ -r "$fortunes" ] || { echo "needs $fortunes (apt-get install fortunes-zh)" >&2; exit 1; }
    while [ "$(stat -c %s "$scratch/simplified.txt" 2>/dev/null || echo 0)" -lt 10000000 ]; do
        cat "$fortunes" >>"$scratch/simplified.txt"
    done
    "$reference" -c s2t <"$scratch/simplified.txt" >"$scratch/traditional.txt"
    unusual_text >"$scratch/unusual.txt"
    head -c 3000000 "$scratch/simplified.txt" |
        awk '{ joined = joined $0 } length(joined) > 600000 { print joined; joined = "" }
             END { if (joined != "") print joined }' >"$scratch/long-lines.txt"
    phrase_lines >"$scratch/phrase-lines.txt"
    texts=("$scratch/simplified.txt" "$scratch/traditional.txt" "$scratch/unusual.txt"
        "$scratch/long-lines.txt" "$scratch/phrase-lines.txt")
fi

status=0
for text in "${texts[@]}"; do
    echo "== $(basename "$text"): $(stat -c %s "$text") bytes, $(wc -l <"$text") lines"
    for configuration in $configurations; do
        "$ours" -c "$configuration" <"$text" >"$scratch/ours.txt"
        in_pieces "$text" "$reference" -c "$configuration" >"$scratch/whole.txt"
        verdict=identical
        cmp -s "$scratch/whole.txt" "$scratch/ours.txt" || { verdict=DIFFERENT; status=1; }
        "$reference" -c "$configuration" <"$text" >"$scratch/direct.txt" 2>/dev/null
        direct=identical
        cmp -s "$scratch/direct.txt" "$scratch/ours.txt" || direct=differs
        in_pieces "$text" "$reference" -c "$configuration" --ambiguities >"$scratch/ref-marks.txt"
        in_pieces "$text" "$ours" -c "$configuration" --ambiguities >"$scratch/our-marks.txt"
        marks="identical ($(grep -c '^{"amb"' "$scratch/our-marks.txt" || true) ambiguous pieces)"
        cmp -s "$scratch/ref-marks.txt" "$scratch/our-marks.txt" || { marks=DIFFERENT; status=1; }
        printf '%-6s whole text: %-9s  reference on the stream directly: %-9s  ambiguities: %s\n' \
            "$configuration" "$verdict" "$direct" "$marks"
        if [ "$verdict" != identical ]; then
            first_difference "$scratch/whole.txt" "$scratch/ours.txt"
        fi
        if [ "$marks" = DIFFERENT ]; then
            first_difference "$scratch/ref-marks.txt" "$scratch/our-marks.txt"
        fi
        if [ "$direct" != identical ]; then
            # Line breaks come out as they went in, so the line is the input's line too. The
            # reference cut its stream after each MiB read, less the 16 characters it held.
            first_difference "$scratch/direct.txt" "$scratch/ours.txt"
            line_start=$(head -n $((difference_line - 1)) "$text" | wc -c)
            boundary=$((((line_start / mib) + 1) * mib))
            echo "    (the reference converts its stream a MiB at a time: this line spans its" \
                "cut near input byte $boundary)"
        fi
    done
done
exit $status

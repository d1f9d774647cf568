#!/bin/sh
# The window's figures of two builds side by side, in one run, interleaved: idle CPU and typing in
# a 3 MB paragraph with marks, a 10 MB line converted and painted, memory after 15 pastes and
# after 20 conversions of 50 MB, and five clicks given at once on 50 MB. On the X display that
# DISPLAY names (the window system's own costs are part of the figures), one core.
#
#   bench/window/compare_window.sh BASELINE_BENCH_WINDOW BENCH_WINDOW [ROUNDS]
#
# Each bench_window is a build of bench/window/bench_window.cpp; ROUNDS (default 2) alternate
# the two, baseline first.
set -eu
baseline=$1 candidate=$2 rounds=${3:-2}
: "${DISPLAY:?compare_window.sh needs an X display (Xvfb will do)}"
export QT_QPA_PLATFORM=xcb
core=${MORVELLE_BENCH_CORE:-12}
round=1
while [ "$round" -le "$rounds" ]; do
    for program in "$baseline" "$candidate"; do
        for mode in "--idle 3" "--line 10" "--pastes 50 15" "--undo 50 20" "--undo 50 20 1" \
            "--clicks 50 5"; do
            echo "== round $round, $program $mode"
            # shellcheck disable=SC2086
            taskset -c "$core" "$program" $mode 2>/dev/null
        done
    done
    round=$((round + 1))
done

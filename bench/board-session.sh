#!/usr/bin/env bash
# board-session.sh [PIXELART] [PICTURE]: a scripted 60 s colouring session (taps, held drags, pen changes, a pinch)
# on the board harness, headless on the offscreen GL at the design size, drawing every frame, on one core with the
# software rasteriser's own threads off. Prints the frames per second of wall time (60 would be real time).
set -euo pipefail
cd "$(dirname "$0")/.."
exe="${1:-build/bench/apps/pixelart/pixelart}"
picture="${2:-Animals/pic_01}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
{
    echo "wait 0.5"
    echo "tap 384 900"      # the whole view: zoom in
    echo "wait 0.5"
    seconds=1  # 67 rounds of about 0.9 s of virtual time each
    pen=0
    while [ "$seconds" -lt 68 ]; do
        x=$((75 + (pen % 5) * 140))
        echo "tap $x 115"   # a pen of the strip
        y=$((500 + (seconds * 37) % 1000))
        echo "press 100 $y"
        echo "wait 0.3"
        for step in 1 2 3 4 5 6 7 8 9 10; do echo "move $((100 + step * 55)) $y"; done
        echo "release 650 $y"
        echo "tap 300 $((y + 64))"
        echo "tap 460 $((y - 64))"
        echo "wait 0.5"
        if [ $((seconds % 12)) -eq 5 ]; then echo "pinch 384 900 0.7 0.3"; fi
        seconds=$((seconds + 1))
        pen=$((pen + 1))
    done
    echo "screenshot session-end.png"
    echo "quit"
} >"$work/session.txt"
pin=""
if command -v taskset >/dev/null; then pin="taskset -c ${BENCH_CORE:-0}"; fi
start=$(date +%s.%N)
out=$(LP_NUM_THREADS=0 $pin "$exe" --headless --draw-every-frame --board "$picture" --script "$work/session.txt" \
    --shots "$work/shots" --data "$work/data" 2>&1 || true)
end=$(date +%s.%N)
echo "$out" | grep -v '^D/' || true
frames=$(echo "$out" | sed -n 's/.*closed after \([0-9]*\) frames.*/\1/p' | tail -1)
awk -v a="$start" -v b="$end" -v frames="${frames:-0}" 'BEGIN {
    wall = b - a;
    printf "session: %d frames of virtual time in %.1f s of wall time: %.1f frames per second\n", frames, wall, frames / wall }'

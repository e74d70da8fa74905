#!/usr/bin/env bash
# run-all.sh [FILTER]: builds the benchmarks in release mode and runs every one of them on one core, one after the
# other, so their figures can be read side by side. FILTER (a regex) is passed to each as --benchmark_filter.
# The ImageMagick comparison has its own script: bench/compare-imagemagick.sh; the board's heap split and its
# colouring session theirs: bench/board-heap.sh, bench/board-session.sh. The real game's gallery benchmarks
# take longest: bench_gallery_scroll paces its frames at 60 a second (about 30 s), bench_gallery_session plays an
# hour on the virtual clock (about a minute) and prints its resident-memory curve.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
bash scripts/build.sh build/bench -DCMAKE_BUILD_TYPE=Release -DPIXELART_TESTS=OFF -DPIXELART_BENCH=ON >/dev/null
filter="${1:-.}"
# One core (BENCH_CORE, default 0), as the targets are stated; the software GL driver may still use its own threads.
pin=""
if command -v taskset >/dev/null; then pin="taskset -c ${BENCH_CORE:-0}"; fi
for b in build/bench/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    $pin "$b" --benchmark_filter="$filter" --benchmark_min_time=0.2 2>&1 | grep -vE '^(D/|\*\*\*)'
done

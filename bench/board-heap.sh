#!/usr/bin/env bash
# board-heap.sh [BENCH] [FILTER]: the peak heap with the 100 x 100 board of 50 colours open and drawing frames (the
# board view benchmark's frame halfway through the fade: every layer shown), split into the GL driver's part and
# ours. An allocation is the driver's when its stack passes through the GL libraries (Mesa's software driver, its
# LLVM, EGL, GL); everything else is ours, and the largest of ours are listed by the first function of the program
# on their stack. Also prints the resident size of the same run without heaptrack (/usr/bin/time -v).
# Needs heaptrack and heaptrack_print; BENCH defaults to build/bench/bench/bench_board_view (see run-all.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
exe="${1:-build/bench/bench/bench_board_view}"
filter="${2:-BM_BoardViewFrameFading}"
if [ ! -x "$exe" ]; then
    echo "no $exe: build the benchmarks first (bench/run-all.sh builds them into build/bench)" >&2
    exit 1
fi
for tool in heaptrack heaptrack_print; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pin=""
if command -v taskset >/dev/null; then pin="taskset -c ${BENCH_CORE:-0}"; fi
args=(--benchmark_filter="$filter" --benchmark_min_time=0.5)

LP_NUM_THREADS=0 $pin heaptrack -o "$work/heap" "$exe" "${args[@]}" >"$work/run.txt" 2>&1 || true
data=""
for f in "$work"/heap*; do
    case "$f" in *.zst | *.gz) data="$f" ;; esac
done
if [ -z "$data" ]; then
    echo "heaptrack wrote no data; its output:" >&2
    cat "$work/run.txt" >&2
    exit 1
fi
# Unmerged backtraces: each one's peak is its share of the moment of highest total, so they add up to the peak.
heaptrack_print -f "$data" -m 0 -p 1 -a 0 -T 0 -n 100000000 -s 100000000 >"$work/peaks.txt" 2>/dev/null
total=$(heaptrack_print -f "$data" -p 0 -a 0 -T 0 2>/dev/null | sed -n 's/^peak heap memory consumption: //p')

driverRe='(libgallium|libGL|libEGL|libGLES|libglapi|dri\.so|_dri|swrast|llvmpipe|libLLVM|libdrm|libgbm)'
awk -v exe="$(basename "$exe")" -v driverRe="$driverRe" -v total="$total" '
function bytes(v,  m) {
    m = 1
    if (v ~ /K$/) m = 1e3; else if (v ~ /M$/) m = 1e6; else if (v ~ /G$/) m = 1e9
    sub(/[BKMG]$/, "", v)
    return v * m
}
function closeBlock() {
    if (size == 0) return
    if (driver) { drv += size } else { ours += size; where[site == "" ? "(not under the program: loader, libraries)" : site] += size }
    size = 0
}
/ peak memory consumed over / { closeBlock(); size = bytes($1); driver = 0; site = ""; prev = ""; next }
size > 0 && /^ *in / {
    mod = $0; sub(/^ *in /, "", mod)
    if (mod ~ driverRe) driver = 1
    if (site == "" && index(mod, exe) > 0) site = prev
    next
}
size > 0 && NF > 0 { prev = $0; sub(/^ +/, "", prev); next }
END {
    closeBlock()
    printf "peak heap %s (heaptrack): GL driver %.1f MB, ours %.1f MB (target: ours under 60 MB)\n", total, drv / 1e6, ours / 1e6
    print "ours at the peak, by the first function of the program on the stack:"
    sorter = "sort -rn | head -10"
    for (w in where) if (where[w] >= 50000) printf "  %6.2f MB  %s\n", where[w] / 1e6, w | sorter
    close(sorter)
}' "$work/peaks.txt"

LP_NUM_THREADS=0 $pin /usr/bin/time -v "$exe" "${args[@]}" >/dev/null 2>"$work/time.txt" || true
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
awk -v kb="${rss:-0}" 'BEGIN { printf "resident: %.1f MB at most (the same run without heaptrack, GL driver included)\n", kb / 1024 }'

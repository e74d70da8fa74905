#!/usr/bin/env bash
# run.sh SECONDS [targets...]: builds the fuzz targets with clang into build/fuzz and runs each one (all of them
# when none is named) for SECONDS on a working copy of its seed corpus, side by side. Crashing inputs land in
# fuzz/corpus-work/<target>-crashes/; add them to fuzz/corpus/<target>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:?usage: fuzz/run.sh SECONDS [targets...]}"
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in fuzz/*_fuzz.cpp; do
        targets+=("$(basename "$src" .cpp)")
    done
fi

build=build/fuzz
# The libraries get coverage instrumentation too, or the fuzzer would be blind inside them.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPIXELART_FUZZ=ON -DPIXELART_TESTS=OFF -DPIXELART_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
# Keep going past a target that does not build, so the others still run.
# FUZZ_STRICT=1 (CI) fails instead.
if ! cmake --build "$build" --target "${targets[@]}" -j 8 -- -k 0; then
    echo "== some targets did not build"
    if [ "${FUZZ_STRICT:-0}" = 1 ]; then
        exit 1
    fi
fi

pids=()
built=()
for t in "${targets[@]}"; do
    if [ ! -x "$build/fuzz/$t" ]; then
        echo "== $t: not built, skipped"
        continue
    fi
    built+=("$t")
    work="fuzz/corpus-work/$t"
    crashes="fuzz/corpus-work/$t-crashes"
    mkdir -p "$work" "$crashes"
    if [ -d "fuzz/corpus/$t" ]; then
        cp -n fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
    fi
    echo "== $t: ${seconds}s, log in fuzz/corpus-work/$t.log"
    UBSAN_OPTIONS=print_stacktrace=1 "$build/fuzz/$t" "$work" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" \
        >"fuzz/corpus-work/$t.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!built[@]}"; do
    t="${built[$i]}"
    if wait "${pids[$i]}"; then rc=0; else rc=$?; fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "fuzz/corpus-work/$t.log" | grep -o '[0-9]*$' || true)
    found=$(find "fuzz/corpus-work/$t-crashes" -type f | wc -l)
    echo "== $t: exit $rc, executions ${runs:-?}, corpus $(ls "fuzz/corpus-work/$t" | wc -l) files, findings $found"
    if [ "$found" -gt 0 ]; then
        find "fuzz/corpus-work/$t-crashes" -type f
        grep -m3 -E 'ERROR|runtime error|SUMMARY' "fuzz/corpus-work/$t.log" || true
        status=1
    fi
done
exit $status

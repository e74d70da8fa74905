#!/usr/bin/env bash
# Sets up the machine, checks formatting, builds with warnings as errors and runs every test; then runs the
# suite again under AddressSanitizer + UndefinedBehaviorSanitizer, and the browser build's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== format check"
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || true)
if [ -n "$files" ]; then
    # shellcheck disable=SC2086
    clang-format --dry-run -Werror $files
fi

echo "== build (warnings as errors)"
bash scripts/build.sh build/ci -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXELART_WERROR=ON
echo "== tests"
ctest --test-dir build/ci --output-on-failure -j "$jobs" --timeout 300

echo "== build (ASan + UBSan)"
bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DPIXELART_WERROR=ON -DPIXELART_SANITIZE=ON \
    -DPIXELART_BENCH=OFF
echo "== tests under ASan + UBSan"
# LP_NUM_THREADS=0: the software GL rasterises on the calling thread. Its worker threads, still about at exit, can
# crash LeakSanitizer's stop-the-world pass in processes that pass every test.
# No leak suppressions: every GL context keeps Mesa's driver loaded until exit (src/engine/render/gles2), so the
# memory it holds from its start-up stays reachable instead of showing as a leak from an "unknown module".
LP_NUM_THREADS=0 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600

echo "== worker-thread suites under ThreadSanitizer"
# target:filter — the suites whose code runs on worker threads (settings, main-thread queue, HTTP, texture loads,
# thread-safe autorelease).
tsan_targets=(test_engine_platform:* test_engine_network:* test_engine_base:* "test_engine_render:TextureCache*")
tsan_targets+=(test_network:*)  # content-update downloads and the portal's requests
tsan_targets+=("test_framework:KZPreload*")  # layout preloading workers and the skeleton-data cache
tsan_targets+=("test_import:*")  # the photo import's conversion worker
tsan_targets+=("test_scenes:P001Test.*")  # the gallery's check of the pictures' files
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPIXELART_WERROR=ON -DPIXELART_TSAN=ON \
    -DPIXELART_BENCH=OFF >/dev/null
for entry in "${tsan_targets[@]}"; do
    t="${entry%%:*}"
    cmake --build build/tsan --target "$t" -j "$jobs"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/tests/"$t" --gtest_brief=1 \
        --gtest_filter="${entry#*:}"
done
echo "== fuzz targets: strict build and a short run of each on its seeds"
FUZZ_STRICT=1 bash fuzz/run.sh 15

echo "== the browser build in headless Chromium, against the desktop game's frames"
# The desktop game and the content server come from the build above; the web libraries build once per clone.
PIXELART_DESKTOP_BUILD=build/ci bash scripts/web-test.sh

echo "all test stages passed"

#!/usr/bin/env bash
# web-test.sh: the browser test. Builds the web version (scripts/web.sh) and the desktop game, takes the desktop's
# headless frame of the opening scene, serves the page on 127.0.0.1 and lets tests/web/web-test.mjs drive Debian's
# Chromium headless against it (puppeteer-core from npm, installed into tests/web/node_modules). Before that, the
# browser build's number-text stand-ins (tests/web/native/) run under Node. Screenshots go to out/web-test/.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
out="$root/out/web-test"
mkdir -p "$out"
started=$(date +%s)

bash scripts/web.sh >/dev/null
bash scripts/setup.sh >/dev/null
# The same desktop build that scripts/run.sh makes, on at most 6 cores.
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
if [ ! -f build/release/build.ninja ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXELART_TESTS=OFF -DPIXELART_BENCH=OFF >/dev/null
fi
cmake --build build/release -j "$jobs" --target pixelart >/dev/null

# The desktop's frame of the same scene at the browser's canvas size (the app's window size).
data=$(mktemp -d)
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$data"
}
trap cleanup EXIT
printf 'wait 0.5\nscreenshot desktop-start.png\nquit\n' >"$data/script.txt"
build/release/apps/pixelart/pixelart --headless --size 432x936 --script "$data/script.txt" --shots "$out" \
    --data "$data/player" >/dev/null

if [ ! -d tests/web/node_modules/puppeteer-core ]; then
    (cd tests/web && { npm ci --no-audit --no-fund >/dev/null 2>&1 || npm install --no-audit --no-fund >/dev/null; })
fi

# The browser's HttpClient in a page of its own beside the game's (build/web/checks/).
checks=build/web/checks
mkdir -p "$checks"
NODE_PATH=/usr/share/nodejs em++ -std=c++20 -O1 -Wall -Wextra -Werror -Isrc tests/web/native/HttpClientCheck.cpp \
    build/web/src/engine/network/libengine_network.a build/web/src/engine/libengine_platform.a \
    build/web/src/engine/libengine_base.a build/web-deps/prefix/lib/libpng16.a build/web-deps/prefix/lib/libz.a \
    build/web-deps/prefix/lib/libjpeg.a build/web-deps/prefix/lib/libsqlite3.a -sFETCH -lidbfs.js \
    -sENVIRONMENT=web -o "$checks/http.js"
printf '<!doctype html>\n<meta charset="utf-8">\n<title>HttpClient check</title>\n<script src="http.js"></script>\n' \
    >"$checks/http.html"

# The server picks a free port, prints its address and stops by itself after five minutes. It serves build/web/:
# the game's page is under site/, the checks under checks/.
python3 scripts/web-serve.py build/web --port 0 --lifetime 300 >"$data/address" &
server_pid=$!
for _ in $(seq 50); do
    [ -s "$data/address" ] && break
    sleep 0.1
done
address=$(head -n 1 "$data/address")
[ -n "$address" ] || { echo "web-test: the server did not start" >&2; exit 1; }

status=0
# The browser build's own stand-ins for what its C++ library lacks, run under Node.
NODE_PATH=/usr/share/nodejs em++ -std=c++20 -O1 -Wall -Wextra -Werror -Isrc tests/web/native/NumberTextTest.cpp \
    src/engine/base/NumberText.cpp -o "$data/number-text.js"
echo "number text under Node:"
node --no-experimental-fetch "$data/number-text.js" || status=$?
echo "the page in Chromium:"
node tests/web/web-test.mjs "${address}site/" "$out/desktop-start.png" "$out" "${address}checks/http.html?site=/site/" \
    || status=$?
echo "web-test: $(( $(date +%s) - started )) s in all; screenshots in out/web-test/"
exit $status

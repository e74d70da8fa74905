#!/usr/bin/env bash
# web-test.sh: the browser test. Builds the web version (scripts/web.sh) and the desktop game with the content server,
# serves the page and the server's API from one origin (pixelart-server --site) and lets tests/web/web-test.mjs drive
# Debian's Chromium headless against it, with the desktop game's headless frames of the same scenes as the reference
# (puppeteer-core and pngjs from npm, installed into tests/web/node_modules). Before that, the browser build's
# number-text stand-ins (tests/web/native/) run under Node; after it, the web host's own check when it is there.
# Frames, diffs and the server's log go to out/web-test/.
#
# PIXELART_DESKTOP_BUILD names the desktop build folder to use (default build/release; the test command passes its
# own, so that CI builds the desktop game once).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
out="$root/out/web-test"
rm -rf "$out"
mkdir -p "$out"
started=$(date +%s)
stage() { echo "web-test: $1 ($(( $(date +%s) - started )) s)"; }

stage "building the web version"
if ! bash scripts/web.sh >"$out/web-build.log" 2>&1; then
    tail -n 40 "$out/web-build.log"
    echo "web-test: the web build failed (whole log in out/web-test/web-build.log)" >&2
    exit 1
fi
bash scripts/setup.sh >/dev/null

stage "building the desktop game and the content server"
desktop="${PIXELART_DESKTOP_BUILD:-build/release}"
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
if [ ! -f "$desktop/build.ninja" ]; then
    cmake -S . -B "$desktop" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXELART_TESTS=OFF -DPIXELART_BENCH=OFF >/dev/null
fi
cmake --build "$desktop" -j "$jobs" --target pixelart pixelart-server make-package >/dev/null

if [ ! -f tests/web/node_modules/.package-lock.json ] ||
    [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
    stage "installing the test's npm packages"
    (cd tests/web && npm ci --no-audit --no-fund >/dev/null)
fi

# The check programs of tests/web/native/ as pages of their own beside the game's, linked with every library of the
# web build (the linker takes from them only what a check uses, in any order; all of it is compiled with -pthread).
stage "building the check pages"
checks=build/web/checks
rm -rf "$checks"
mkdir -p "$checks"
mapfile -t libraries < <(find build/web/src -name '*.a' | sort)
libraries+=(build/web-deps/prefix/lib/*.a)
check_page() {
    local name="$1" source="$2"; shift 2
    NODE_PATH=/usr/share/nodejs em++ -std=c++20 -O1 -Wall -Wextra -Werror -Isrc "$source" "${libraries[@]}" \
        -pthread -Wno-pthreads-mem-growth -sFETCH -lidbfs.js -sENVIRONMENT=web,worker -sALLOW_MEMORY_GROWTH=1 \
        -sFORCE_FILESYSTEM=1 '-sEXPORTED_RUNTIME_METHODS=["ccall","FS"]' \
        "$@" -o "$checks/$name.js"
}
check_page http tests/web/native/HttpClientCheck.cpp
cat >"$checks/http.html" <<'PAGE'
<!doctype html>
<meta charset="utf-8">
<title>HttpClient check</title>
<link rel="icon" href="data:,">
<script src="http.js"></script>
PAGE
if [ -f tests/web/native/WebHostCheck.cpp ]; then
    check_page webhost tests/web/native/WebHostCheck.cpp --js-library src/host/web/WebHost.js
    cp tests/web/native/webhost.html "$checks/"
fi
check_page update tests/web/native/ContentUpdateCheck.cpp -sPTHREAD_POOL_SIZE=2
cat >"$checks/update.html" <<'PAGE'
<!doctype html>
<meta charset="utf-8">
<title>Content update check</title>
<link rel="icon" href="data:,">
<script src="update.js"></script>
PAGE

# What the server serves: the site as web.sh wrote it, with the check page under checks/ (hard links: no copying, and
# the site folder itself stays as any static server would get it).
served=build/web-test/served
rm -rf "$served"
mkdir -p "$served"
cp -al build/web/site/. "$served/"
cp -al "$checks" "$served/checks"

scratch=$(mktemp -d)
# A content-update package with one file, offered under /packages/ for the update check page.
packages=build/web-test/packages
rm -rf "$packages"
mkdir -p "$scratch/update/configXml" "$packages"
printf 'shipped by the content update\n' >"$scratch/update/configXml/web-update.txt"
"$desktop/tools/make-package/make-package" --version 1.2.5 --name update.zip "$scratch/update" "$packages" >/dev/null
server_pid=""
plain_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    if [ -n "$plain_pid" ]; then kill "$plain_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
"$desktop/apps/pixelart-server/pixelart-server" --listen 127.0.0.1 --port 0 --port-file "$scratch/port" \
    --threads 16 --site "$served" --packages "$packages" >"$out/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
    [ -s "$scratch/port" ] && break
    sleep 0.1
done
[ -s "$scratch/port" ] || { cat "$out/server.log" >&2; echo "web-test: the server did not start" >&2; exit 1; }
address="http://127.0.0.1:$(cat "$scratch/port")/"
# The same site from a plain static server, without the isolation headers: the page's service worker has to do.
python3 -u -m http.server --bind 127.0.0.1 --directory "$served" 0 >"$scratch/plain.log" 2>&1 &
plain_pid=$!
plain=""
for _ in $(seq 100); do
    plain=$(sed -n 's/^Serving HTTP on [0-9.]* port \([0-9]*\).*/\1/p' "$scratch/plain.log")
    [ -n "$plain" ] && break
    sleep 0.1
done
[ -n "$plain" ] || { cat "$scratch/plain.log" >&2; echo "web-test: the plain static server did not start" >&2; exit 1; }

status=0
stage "number text under Node"
NODE_PATH=/usr/share/nodejs em++ -std=c++20 -O1 -Wall -Wextra -Werror -Isrc tests/web/native/NumberTextTest.cpp \
    src/engine/base/NumberText.cpp -o "$scratch/number-text.js"
node --no-experimental-fetch "$scratch/number-text.js" || status=$?

stage "the game's page in Chromium, served by pixelart-server at $address"
node tests/web/web-test.mjs --site "$address" --desktop "$desktop/apps/pixelart/pixelart" --out "$out" \
    --http-check "${address}checks/http.html?site=/" \
    --update-check "${address}checks/update.html?package=update.zip&file=configXml/web-update.txt" \
    --plain-site "http://127.0.0.1:$plain/" || status=$?

if [ -f "$checks/webhost.html" ]; then
    stage "the web host's check page"
    node tests/web/webhost-test.mjs "${address}checks/webhost.html" || status=$?
fi
stage "done, status $status; frames and diffs in out/web-test/"
exit $status

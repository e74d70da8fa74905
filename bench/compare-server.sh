#!/usr/bin/env bash
# compare-server.sh [SECONDS]: the content server and package downloads against nginx, all on 127.0.0.1.
#  1. "/checkversion" of pixelart-server against nginx serving a static JSON file of the same size: both pinned to
#     the same two cores (SERVER_CORES, default 0,1), the same load generator (wrk, pinned to LOAD_CORES, default
#     2,3; CONNECTIONS connections, default 32) for SECONDS each (default 10). Requests per second and p99 latency.
#     Target: pixelart-server at least half of nginx's rate.
#  2. A 50 MB package from nginx: the game's downloader against curl's own time for the same file (median of 5), and
#     the downloader's peak memory for a 5 MB and a 50 MB package (it streams to disk, so they should match).
#     Target: within 1.3x of curl.
# Load is bounded: only 127.0.0.1, a fixed number of connections, a fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
server_cores="${SERVER_CORES:-0,1}"
load_cores="${LOAD_CORES:-2,3}"
connections="${CONNECTIONS:-32}"
build=build/bench

bash scripts/setup.sh >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXELART_TESTS=OFF -DPIXELART_BENCH=ON >/dev/null
cmake --build "$build" --target pixelart-server bench_network -j "${JOBS:-6}" >/dev/null
server="$build/apps/pixelart-server/pixelart-server"
bench="$build/bench/bench_network"

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
    for _ in $(seq 200); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
        sleep 0.05
    done
    echo "nothing listens on port $1" >&2
    exit 1
}

# --- servers ---------------------------------------------------------------------------------------------------
mkdir -p "$work/static"
taskset -c "$server_cores" "$server" --listen 127.0.0.1 --port 0 --port-file "$work/server.port" \
    --threads "$connections" --version 1.2.5 --type 2 --url https://store.example.org/app >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/server.port" ] && break; sleep 0.05; done
server_port="$(cat "$work/server.port")"
wait_port "$server_port"
curl -s -d 'pf=G&ver=1.2.1&c=googleplay' "http://127.0.0.1:$server_port/checkversion" >"$work/static/checkversion.json"

nginx_port="$(free_port)"
cat >"$work/nginx.conf" <<CONF
daemon off;
master_process on;
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    client_body_temp_path $work; proxy_temp_path $work; fastcgi_temp_path $work; uwsgi_temp_path $work;
    scgi_temp_path $work;
    types { application/json json; application/zip zip; }
    server { listen 127.0.0.1:$nginx_port; root $work/static; }
}
CONF
taskset -c "$server_cores" /usr/sbin/nginx -p "$work" -c "$work/nginx.conf" >"$work/nginx.out" 2>&1 &
pids+=($!)
wait_port "$nginx_port"

# --- 1. request rate -------------------------------------------------------------------------------------------
cat >"$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "pf=G&ver=1.2.1&c=googleplay"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA
run_wrk() { taskset -c "$load_cores" wrk -t2 -c"$connections" -d"${seconds}s" --latency "$@"; }
rate() { awk '/^Requests\/sec:/ {print $2}' "$1"; }
p99() { awk '$1 == "99%" {print $2}' "$1"; }
run_wrk -s "$work/post.lua" "http://127.0.0.1:$server_port/checkversion" >"$work/ours.wrk"
run_wrk "http://127.0.0.1:$nginx_port/checkversion.json" >"$work/nginx.wrk"
size="$(stat -c %s "$work/static/checkversion.json")"
echo "== /checkversion (${size}-byte JSON), ${connections} connections, ${seconds}s, servers on cores $server_cores"
printf '%-34s %12s %10s\n' server requests/s p99
printf '%-34s %12s %10s\n' "pixelart-server (POST)" "$(rate "$work/ours.wrk")" "$(p99 "$work/ours.wrk")"
printf '%-34s %12s %10s\n' "nginx static file (GET)" "$(rate "$work/nginx.wrk")" "$(p99 "$work/nginx.wrk")"
awk -v a="$(rate "$work/ours.wrk")" -v b="$(rate "$work/nginx.wrk")" \
    'BEGIN {printf "ratio pixelart-server / nginx: %.2f (target >= 0.5)\n", a / b}'
grep -E "Socket errors|Non-2xx" "$work/ours.wrk" "$work/nginx.wrk" || true

# --- 2. package download ---------------------------------------------------------------------------------------
head -c $((50 * 1024 * 1024)) /dev/urandom >"$work/static/p50.zip"
head -c $((5 * 1024 * 1024)) /dev/urandom >"$work/static/p5.zip"
curl_times=()
for _ in 1 2 3 4 5; do
    curl_times+=("$(curl -s -o "$work/curl.bin" -w '%{time_total}' "http://127.0.0.1:$nginx_port/p50.zip")")
done
curl_ms="$(printf '%s\n' "${curl_times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[3] * 1000}')"
download() {
    PIXELART_BENCH_DOWNLOAD_URL="http://127.0.0.1:$nginx_port/$1" "$bench" --benchmark_filter=BM_Download \
        --benchmark_format=csv 2>/dev/null | awk -F, '/BM_Download/ {print $3, $(NF)}'
}
read -r ours_ms peak50 < <(download p50.zip)
read -r _ peak5 < <(download p5.zip)
echo "== 50 MB package from nginx"
printf 'curl (median of 5):   %8.1f ms\n' "$curl_ms"
printf 'MyDownloader (mean):  %8.1f ms   ratio %.2f (target <= 1.3)\n' "$ours_ms" "$(awk -v a="$ours_ms" -v b="$curl_ms" 'BEGIN {print a / b}')"
printf 'peak memory: %s MiB for 50 MB, %s MiB for 5 MB\n' "$peak50" "$peak5"

#!/usr/bin/env bash
# compare-djpeg.sh [BUILD_DIR] [RUNS] [JPEG...]: the whole-process conversion of an 800x800 JPEG to 50x50 cells and
# 50 colours against libjpeg-turbo's djpeg decoding the same file to /dev/null, side by side in one hyperfine run on
# one core (BENCH_CORE, default 0). Prints the mean and the fastest run of each and their ratios.
#   djpeg:  djpeg -outfile /dev/null IN
#   ours:   pixelart-convert IN --cells 50 --colors 50 --no-preview
# Target: ours within 1.6x of djpeg (mean). Without JPEG arguments, every JPEG of at least 800x800 pixels among the
# test photos (tests/data/photos) gives a centred 800x800 crop, cut with jpegtran so
# that the compressed data is the photo's own.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${2:-200}"
shift $(($# > 2 ? 2 : $#))
tool="$build/apps/pixelart-convert/pixelart-convert"

bash scripts/setup.sh >/dev/null
if [ ! -x "$tool" ]; then
    bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DPIXELART_TESTS=OFF -DPIXELART_BENCH=OFF >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

inputs=("$@")
if [ ${#inputs[@]} -eq 0 ]; then
    photos=tests/data/photos
    for photo in "$photos"/*.jpg "$photos"/*.jpeg; do
        [ -f "$photo" ] || continue
        # The frame size from djpeg's own description of the file.
        read -r w h < <(djpeg -verbose -outfile /dev/null "$photo" 2>&1 |
            sed -n 's/.*Start Of Frame 0x[0-9a-f]*: width=\([0-9]*\), height=\([0-9]*\).*/\1 \2/p' | head -1)
        if [ -z "${w:-}" ] || [ "$w" -lt 800 ] || [ "$h" -lt 800 ]; then
            continue
        fi
        crop="$work/$(basename "${photo%.*}")-800.jpg"
        jpegtran -crop "800x800+$(((w - 800) / 2 / 16 * 16))+$(((h - 800) / 2 / 16 * 16))" -outfile "$crop" "$photo"
        inputs+=("$crop")
    done
fi
if [ ${#inputs[@]} -eq 0 ]; then
    echo "compare-djpeg: no JPEG of at least 800x800 pixels to measure; name one" >&2
    exit 2
fi

pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${BENCH_CORE:-0}"); fi
mkdir -p "$work/out"
status=0
printf '%-28s %10s %10s %10s %10s %8s %8s\n' input djpeg_ms ours_ms djpeg_min ours_min ratio min_ratio
for input in "${inputs[@]}"; do
    "${pin[@]}" hyperfine -N --warmup 20 --runs "$runs" --export-json "$work/h.json" \
        "djpeg -outfile /dev/null $input" \
        "$tool $input --cells 50 --colors 50 --no-preview --out $work/out --name bench" >/dev/null
    line=$(python3 - "$work/h.json" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
d, o = r[0], r[1]
print("%.2f %.2f %.2f %.2f %.2f %.2f" % (d["mean"] * 1e3, o["mean"] * 1e3, d["min"] * 1e3, o["min"] * 1e3,
                                         o["mean"] / d["mean"], o["min"] / d["min"]))
EOF
    )
    read -r dm om dn on ratio minratio <<<"$line"
    printf '%-28s %10s %10s %10s %10s %8s %8s\n' "$(basename "$input")" "$dm" "$om" "$dn" "$on" "$ratio" "$minratio"
    if ! awk -v r="$ratio" 'BEGIN {exit !(r <= 1.6)}'; then
        echo "  $(basename "$input") misses the target (ours within 1.6x of djpeg)"
        status=1
    fi
done
exit "$status"

#!/usr/bin/env bash
# compare-imagemagick.sh [BUILD_DIR] [RUNS]: whole-process pixelart-convert (no preview) against the nearest
# ImageMagick pipelines, on an 800x800 centre crop (JPEG) of every shared photo; photos smaller than that are scaled up
# first. One thread each. Prints the median wall time of RUNS interleaved runs (default 15), the peak memory (one
# more run under /usr/bin/time -v) and the ratios.
#   ours:  pixelart-convert IN --cells 50 --colors 50 --no-preview
#   im:    convert IN -limit thread 1 -dither None -colors 50 -sample 50x50 OUT.png
#   im8:   the same with -treedepth 8
# Targets: ours at least 5x faster than im and 12x faster than im8, with a peak under 30 MiB.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${2:-15}"
tool="$build/apps/pixelart-convert/pixelart-convert"
photos="tests/data/photos"

if [ ! -x "$tool" ]; then
    bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DPIXELART_TESTS=OFF -DPIXELART_BENCH=OFF
fi

# ImageMagick from Debian, installed for this script only when it is missing.
if ! dpkg -s imagemagick >/dev/null 2>&1; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq imagemagick >/dev/null
fi
# The packaged binaries by full path: another "convert" may come first on PATH.
im=/usr/bin/convert
identify=/usr/bin/identify

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# timed NAME CMD...: runs once and appends the wall microseconds to $work/NAME.times.
timed() {
    local name="$1" start end
    shift
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$work/err" || {
        echo "failed: $*" >&2
        cat "$work/err" >&2
        exit 1
    }
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$work/$name.times"
}
# peak_mib CMD...: the peak resident memory of one run, from /usr/bin/time -v.
peak_mib() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {printf "%.1f", $2 / 1024}'
}
median_ms() { sort -n "$work/$1.times" | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)] / 1000}'; }

printf '%-18s %9s %9s %9s %8s %8s %10s %10s %10s\n' photo ours_ms im_ms im8_ms im/ours im8/ours ours_MiB im_MiB im8_MiB
status=0
for photo in "$photos"/*.png "$photos"/*.jpg; do
    [ -f "$photo" ] || continue
    name="$(basename "${photo%.*}")"
    read -r w h < <("$identify" -format '%w %h\n' "$photo")
    crop="$work/$name.jpg"
    if [ "$w" -lt 800 ] || [ "$h" -lt 800 ]; then
        "$im" "$photo" -resize '800x800^' -gravity center -extent 800x800 -quality 92 "$crop"
    else
        "$im" "$photo" -gravity center -crop 800x800+0+0 +repage -quality 92 "$crop"
    fi
    mkdir -p "$work/out"
    rm -f "$work"/*.times
    ours_cmd=("$tool" "$crop" --cells 50 --colors 50 --no-preview --out "$work/out" --name "$name")
    im_cmd=("$im" "$crop" -limit thread 1 -dither None -colors 50 -sample 50x50 "$work/im.png")
    im8_cmd=("$im" "$crop" -limit thread 1 -dither None -treedepth 8 -colors 50 -sample 50x50 "$work/im8.png")
    # Interleaved, so that a busy machine slows all three alike.
    for _ in $(seq "$runs"); do
        timed ours "${ours_cmd[@]}"
        timed im "${im_cmd[@]}"
        timed im8 "${im8_cmd[@]}"
    done
    ours=$(median_ms ours)
    imt=$(median_ms im)
    im8=$(median_ms im8)
    ours_mib=$(peak_mib "${ours_cmd[@]}")
    r1=$(awk -v a="$imt" -v b="$ours" 'BEGIN {printf "%.1f", a / b}')
    r2=$(awk -v a="$im8" -v b="$ours" 'BEGIN {printf "%.1f", a / b}')
    printf '%-18s %9s %9s %9s %8s %8s %10s %10s %10s\n' "$name" "$ours" "$imt" "$im8" "$r1" "$r2" \
        "$ours_mib" "$(peak_mib "${im_cmd[@]}")" "$(peak_mib "${im8_cmd[@]}")"
    if ! awk -v r1="$r1" -v r2="$r2" -v mib="$ours_mib" 'BEGIN {exit !(r1 >= 5 && r2 >= 12 && mib < 30)}'; then
        echo "  $name misses a target (im/ours >= 5, im8/ours >= 12, ours < 30 MiB)"
        status=1
    fi
done
if [ "$status" -eq 0 ]; then
    echo "all targets met"
fi
exit "$status"

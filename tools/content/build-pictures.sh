#!/usr/bin/env bash
# Rebuilds the picture catalogue from tools/content/pictures/manifest.txt: renders each icon of the emoji set at
# its difficulty's size, tidies its palette into a generator source (game/picture/<Category>_0/pic_NN.png),
# converts the sources with the game's own generator (game/pictureData/<Category>/pic_NN.qm1, .qm2), draws each
# picture's gallery image (game/picture/<Category>/pic_NN.png) and writes the catalogue tables (configXml/).
# Installs what it needs (librsvg2-bin through apt, the icon set through npm) and writes the same files each time.
#
#   bash tools/content/build-pictures.sh [BUILD_DIR]     (default build/content; the tools are built there)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
pictures="$here/pictures"
build="${1:-$repo/build/content}"
resources="$repo/resources"
work="$build/pictures-work"

missing=()
command -v rsvg-convert >/dev/null || missing+=(librsvg2-bin)  # renders the icons
command -v npm >/dev/null || missing+=(nodejs npm)              # fetches the icon set, reads its SVG bodies
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update
    $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
if [ ! -f "$pictures/node_modules/@iconify-json/fluent-emoji-flat/icons.json" ]; then
    (cd "$pictures" && npm ci --no-audit --no-fund)
fi

cmake -S "$repo" -B "$build" -G Ninja -DPIXELART_TESTS=OFF -DPIXELART_BENCH=OFF >/dev/null
cmake --build "$build" --target picture-tool pixelart-convert
tool="$build/tools/content/pictures/picture-tool"
convert="$build/apps/pixelart-convert/pixelart-convert"
manifest="$pictures/manifest.txt"

rm -rf "$work"
mkdir -p "$work/svg"
"$tool" list "$manifest" >"$work/list.txt"
cut -d' ' -f1 "$work/list.txt" | node "$pictures/extract-svgs.mjs" "$work/svg"

categories="$(cut -d' ' -f2 "$work/list.txt" | awk '!seen[$0]++')"
for category in $categories; do
    rm -rf "$resources/game/picture/${category}_0" "$resources/game/picture/$category" \
        "$resources/game/pictureData/$category"
    mkdir -p "$resources/game/picture/${category}_0" "$resources/game/picture/$category" \
        "$resources/game/pictureData/$category" "$work/render/$category"
done

count=0
while read -r icon category pic cells; do
    rendered="$work/render/$category/$pic.png"
    rsvg-convert -w "$cells" -h "$cells" -o "$rendered" "$work/svg/$icon.svg"
    "$tool" clean "$rendered" "$resources/game/picture/${category}_0/$pic.png" >>"$work/clean.log"
    count=$((count + 1))
done <"$work/list.txt"

for category in $categories; do
    "$convert" --generate "$resources/game/picture/${category}_0" --out "$resources/game/pictureData/$category" \
        >/dev/null
done

while read -r icon category pic cells; do
    "$tool" gallery "$resources/game/pictureData/$category/$pic.qm1" "$resources/game/picture/$category/$pic.png"
done <"$work/list.txt"

"$tool" tables "$manifest" "$resources/configXml"
echo "build-pictures: $count pictures written under resources/game and their tables under resources/configXml"

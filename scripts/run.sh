#!/usr/bin/env bash
# Sets up the machine, builds the game and runs it: a window when a display exists, otherwise a headless demo
# that writes screenshots and says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DPIXELART_TESTS=OFF -DPIXELART_BENCH=OFF

if [ -x build/release/apps/pixelart/pixelart ]; then
    exec build/release/apps/pixelart/pixelart "$@"
fi

# Until the game shell exists: turn the bundled photo into a numbered picture.
out="out/demo"
mkdir -p "$out"
build/release/apps/pixelart-convert/pixelart-convert resources/demo/astronaut.png --cells 48 --out "$out" --name astronaut
echo "run: the numbered picture is in $out/ (astronaut.qm1, astronaut.qm2 and the preview astronaut.png)"

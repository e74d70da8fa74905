#!/usr/bin/env bash
# Sets up the machine, builds the game and runs it: a window when a display exists, otherwise a headless demo
# that writes screenshots and says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DPIXELART_TESTS=OFF -DPIXELART_BENCH=OFF

exec build/release/apps/pixelart/pixelart "$@"

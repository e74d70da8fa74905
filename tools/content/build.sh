#!/usr/bin/env bash
# Regenerates everything under resources/ that the content tools make: the picture catalogue (build-pictures.sh)
# and the UI half (build-ui.sh). Each installs its own tools. Run from anywhere: bash tools/content/build.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for part in build-pictures.sh build-ui.sh; do
    if [ -f "$here/$part" ]; then
        echo "== $part"
        bash "$here/$part"
    fi
done

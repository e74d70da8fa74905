#!/usr/bin/env bash
# Regenerates every shipped resource made from licensed sources: each part's own script installs its tools and
# writes the same files again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for part in build-pictures.sh build-ui.sh; do
    if [ -f "$here/$part" ]; then
        bash "$here/$part" "$@"
    fi
done

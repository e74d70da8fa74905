#!/usr/bin/env bash
# Regenerates the UI half of resources/: UI art and number tiles, sounds, message tables of every language and the
# fonts that show them. Installs its own tools (Debian packages, the icon set from npm into tools/content/ui/).
# Run from anywhere: bash tools/content/build-ui.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
resources="$repo/resources"

PACKAGES=(
    librsvg2-bin     # rsvg-convert: icons from SVG
    python3-pil      # drawing and composing the art
    sox              # synthesising the sounds
    libsox-fmt-mp3   # sox writes MP3
    fonttools        # pyftsubset: the CJK subsets
    fonts-noto-core  # Noto Sans, Noto Sans Arabic
    fonts-noto-cjk   # Noto Sans CJK (Korean and Japanese faces)
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come from Debian or from a node install of its own; only a missing one is installed.
if ! command -v npm >/dev/null 2>&1; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "build-ui: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

(cd "$here/ui" && npm install --no-audit --no-fund --silent)

# Debian's interpreter: python3-pil lives there, whatever python3 comes first on PATH.
PY=/usr/bin/python3
NOTO=/usr/share/fonts/truetype/noto
CJK=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc

"$PY" "$here/ui/messages.py" "$resources"
"$PY" "$here/ui/make_ui.py" "$resources" "$here/ui/node_modules/lucide-static/icons" "$NOTO/NotoSans-Bold.ttf"
"$PY" "$here/ui/make_sounds.py" "$resources"
"$PY" "$here/ui/make_fonts.py" "$resources" "$NOTO" "$CJK"
echo "build-ui: done"

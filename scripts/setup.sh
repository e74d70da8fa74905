#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git clang clang-format
    libclang-rt-14-dev
    libsdl2-dev libsdl2-mixer-dev
    libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgles2 mesa-utils
    libfreetype-dev fonts-dejavu-core
    libharfbuzz-dev libfribidi-dev  # text shaping and bidirectional order in labels
    libpng-dev libjpeg62-turbo-dev zlib1g-dev
    libsqlite3-dev sqlite3
    libtinyxml2-dev
    libcrypto++-dev
    libcurl4-openssl-dev
    libminizip-dev
    rapidjson-dev
    libcpp-httplib-dev
    nginx-light                # static file server the content-update tests and benchmarks run against
    wrk                        # HTTP load generator of the content-server benchmark
    libgtest-dev libgmock-dev
    libbenchmark-dev
    xvfb xauth
    xdotool             # answers SDL message boxes in the host test under Xvfb
    xfonts-base         # the core X fonts SDL's X11 message boxes draw with under Xvfb
    hyperfine            # bench/compare-djpeg.sh: whole-process timings side by side
    libjpeg-turbo-progs  # bench/compare-djpeg.sh: djpeg, the decode the converter is measured against
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "setup: all packages present"
fi

#!/usr/bin/env bash
# web.sh [--serve [PORT]]: builds the browser version into build/web/site (a folder any static web server can
# serve), offline: Emscripten and Chromium come from Debian's packages, and every library the app links is built
# from Debian's source packages with Emscripten into build/web-deps/ (built once; later runs reuse it).
# With --serve it then serves the folder on 127.0.0.1 and prints the address.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

serve=0
port=8765
while [ $# -gt 0 ]; do
    case "$1" in
        --serve) serve=1; if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then port="$2"; shift; fi ;;
        *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 6 ]; then jobs=6; fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# --- toolchain -------------------------------------------------------------------------------------------------
PACKAGES=(emscripten chromium dpkg-dev cmake ninja-build pkg-config python3 nodejs tcl build-essential)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
srclist=/etc/apt/sources.list.d/pixelart-web-src.sources
if [ ! -f "$srclist" ] && ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "web: adding Debian's source archive to apt"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        | $SUDO tee "$srclist" >/dev/null
    need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ "${need_update:-0}" = 1 ]; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    if [ ${#missing[@]} -gt 0 ]; then
        echo "web: installing ${missing[*]}"
        $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
fi

# emcc runs its JavaScript parts under the machine's Node, which finds Debian's acorn only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
# CMake try-run checks run their output under Node; the machine's Node rejects emcc's default fetch flag.
EMULATOR="/usr/bin/node;--no-experimental-fetch"

deps="$root/build/web-deps"
prefix="$deps/prefix"
mkdir -p "$deps/src" "$deps/stamps" "$prefix/lib/pkgconfig" "$prefix/include"

# fetch PACKAGE: unpacks Debian's source of PACKAGE (the main suite's version) under $deps/src/PACKAGE and prints
# the unpacked folder.
fetch() {
    local pkg="$1" dir="$deps/src/$1"
    if [ ! -f "$dir/.unpacked" ]; then
        rm -rf "$dir"; mkdir -p "$dir"
        (cd "$dir" && apt-get source -qq "$pkg/bookworm" >/dev/null 2>&1) || {
            echo "web: apt-get source $pkg failed" >&2; exit 1; }
        touch "$dir/.unpacked"
    fi
    find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# step NAME: true when NAME still has to be built (its stamp is missing).
step() { [ ! -f "$deps/stamps/$1" ]; }
done_step() { touch "$deps/stamps/$1"; echo "web: built $1"; }

cmake_dep() {
    local srcdir="$1" builddir="$2"; shift 2
    emcmake cmake -S "$srcdir" -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        "-DCMAKE_CROSSCOMPILING_EMULATOR=$EMULATOR" -DBUILD_SHARED_LIBS=OFF "$@" >"$builddir.log" 2>&1 \
        || { tail -n 30 "$builddir.log"; exit 1; }
    cmake --build "$builddir" -j "$jobs" >>"$builddir.log" 2>&1 || { tail -n 30 "$builddir.log"; exit 1; }
    cmake --install "$builddir" >>"$builddir.log" 2>&1 || { tail -n 30 "$builddir.log"; exit 1; }
}

DEP_CFLAGS="-O2"

if step sdl2; then
    s=$(fetch libsdl2)
    cmake_dep "$s" "$deps/build-sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
    done_step sdl2
fi

if step zlib; then
    s=$(fetch zlib)
    (cd "$s" && make distclean >/dev/null 2>&1 || true
     cd "$s" && CFLAGS="$DEP_CFLAGS" emconfigure ./configure --static --prefix="$prefix" >"$deps/zlib.log" 2>&1 \
        && emmake make -j "$jobs" libz.a >>"$deps/zlib.log" 2>&1 && emmake make install >>"$deps/zlib.log" 2>&1) \
        || { tail -n 30 "$deps/zlib.log"; exit 1; }
    done_step zlib
fi

if step libpng; then
    s=$(fetch libpng1.6)
    cmake_dep "$s" "$deps/build-libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_ROOT="$prefix"
    done_step libpng
fi

if step libjpeg; then
    s=$(fetch libjpeg-turbo)
    cmake_dep "$s" "$deps/build-libjpeg" -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
    done_step libjpeg
fi

if step freetype; then
    s=$(fetch freetype)
    cmake_dep "$s" "$deps/build-freetype" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
        -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON
    done_step freetype
fi

if step harfbuzz; then
    s=$(fetch harfbuzz)
    cmake_dep "$s" "$deps/build-harfbuzz" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
        -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF
    done_step harfbuzz
fi

if step sqlite; then
    s=$(fetch sqlite3)
    b="$deps/build-sqlite"; mkdir -p "$b"
    # Debian's source is the full tree: its own build makes the single-file amalgamation (with the host's compiler
    # and Tcl), which then compiles with emcc alone.
    (cd "$b" && "$s/configure" >"$deps/build-sqlite.log" 2>&1 && make sqlite3.c >>"$deps/build-sqlite.log" 2>&1) \
        || { tail -n 30 "$deps/build-sqlite.log"; exit 1; }
    amalg="$b/sqlite3.c"
    emcc $DEP_CFLAGS -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$amalg" -o "$b/sqlite3.o"
    emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
    cp "$(dirname "$amalg")/sqlite3.h" "$(dirname "$amalg")/sqlite3ext.h" "$prefix/include/"
    printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\nName: sqlite3\nDescription: SQLite\nVersion: 3.40.1\nLibs: -L${libdir} -lsqlite3\nCflags: -I${includedir}\n' \
        "$prefix" >"$prefix/lib/pkgconfig/sqlite3.pc"
    done_step sqlite
fi

if step tinyxml2; then
    s=$(fetch tinyxml2)
    cmake_dep "$s" "$deps/build-tinyxml2" -Dtinyxml2_BUILD_TESTING=OFF -DBUILD_TESTING=OFF
    done_step tinyxml2
fi

if step rapidjson; then
    s=$(fetch rapidjson)
    cp -r "$s/include/rapidjson" "$prefix/include/"
    done_step rapidjson
fi

if step fribidi; then
    s=$(fetch fribidi)
    # The release tree ships its generated Unicode tables, so only the library itself is built. The --host makes
    # configure treat the build as a cross build (it cannot run what emcc makes).
    (cd "$s" && emconfigure ./configure --prefix="$prefix" --enable-static --disable-shared --host=i686-pc-linux-gnu \
        CFLAGS="$DEP_CFLAGS" >"$deps/build-fribidi.log" 2>&1 \
        && emmake make -C lib -j "$jobs" install >>"$deps/build-fribidi.log" 2>&1 \
        && emmake make install-pkgconfigDATA >>"$deps/build-fribidi.log" 2>&1) \
        || { tail -n 30 "$deps/build-fribidi.log"; exit 1; }
    done_step fribidi
fi

echo "web: libraries ready in build/web-deps"

# Emscripten brings GL ES 2.0 and EGL itself: the engine's pkg-config look-ups find empty entries for them.
for gl in glesv2 egl; do
    [ -f "$prefix/lib/pkgconfig/$gl.pc" ] || printf 'Name: %s\nDescription: provided by Emscripten\nVersion: 2.0\nLibs:\nCflags:\n' \
        "$gl" >"$prefix/lib/pkgconfig/$gl.pc"
done

# --- the app -----------------------------------------------------------------------------------------------------
build="$root/build/web"
site="$build/site"
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
if [ ! -f "$build/build.ninja" ]; then
    emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXELART_WERROR=ON \
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "-DCMAKE_CROSSCOMPILING_EMULATOR=$EMULATOR" \
        >"$build.configure.log" 2>&1 || { tail -n 40 "$build.configure.log"; exit 1; }
fi
cmake --build "$build" -j "$jobs" --target pixelart engine_network
rm -rf "$site"; mkdir -p "$site"
cp "$build/apps/pixelart/index.html" "$build/apps/pixelart/pixelart.js" "$build/apps/pixelart/pixelart.wasm" \
    "$build/apps/pixelart/pixelart.data" "$site/"
echo "web: the page is in build/web/site/ (index.html, pixelart.js, pixelart.wasm, pixelart.data)"

if [ "$serve" = 1 ]; then
    exec python3 "$root/scripts/web-serve.py" "$site" --port "$port"
fi

#!/usr/bin/env bash
# web.sh [--serve [PORT]]: builds the browser version into build/web/site (a folder any static web server can
# serve), offline: Emscripten and Chromium come from Debian's packages, and every library the app links is built
# from Debian's source packages with Emscripten into build/web-deps/ (built once; later runs reuse it). The game is
# built twice: with worker threads (build/web) for a cross-origin isolated page, and without (build/web-single).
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
mkdir -p "$deps/src"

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
    find "$dir" -mindepth 1 -maxdepth 1 -type d -print -quit
}

# Every library is built twice, with the same flags as the app's two modules: with -pthread for the module whose
# worker threads run as Web Workers (a page that is cross-origin isolated), and without for the module a page that
# cannot be isolated runs (wasm objects with and without shared memory do not link together, and thread-local data
# needs the threaded runtime); -Os because the first visit downloads all of the module. A change of these settings
# rebuilds them.
# SQLite holds the settings store: serialized mode (it is reached from worker threads too), without what the store
# never asks for.
SQLITE_OPTIONS="-DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_JSON
    -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_AUTHORIZATION -DSQLITE_OMIT_COMPLETE
    -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_EXPLAIN -DSQLITE_OMIT_TRACE
    -DSQLITE_DEFAULT_MEMSTATUS=0"
# FreeType with the drivers of the game's fonts alone (TrueType and CFF-flavoured OpenType), the same hinting and
# the anti-aliased renderer: the other modules stay out of the link.
FT_MODULES="autofit_module_class:FT_Module_Class tt_driver_class:FT_Driver_ClassRec cff_driver_class:FT_Driver_ClassRec
    psaux_module_class:FT_Module_Class psnames_module_class:FT_Module_Class pshinter_module_class:FT_Module_Class
    sfnt_module_class:FT_Module_Class ft_smooth_renderer_class:FT_Renderer_Class"
# build_libraries OUT FLAGS: every library compiled with FLAGS, installed under OUT/prefix (OUT/stamps says what
# is built, OUT/build-* holds the build trees); the unpacked sources are shared.
build_libraries() {
    out="$1"
    DEP_CFLAGS="$2"
    prefix="$out/prefix"
    mkdir -p "$out/stamps" "$prefix/lib/pkgconfig" "$prefix/include"
    flags_id="flags: $DEP_CFLAGS; sqlite: $SQLITE_OPTIONS; freetype: $FT_MODULES; $(emcc --version | sed -n 1p)"
    if [ "$(cat "$out/stamps/flags" 2>/dev/null)" != "$flags_id" ]; then
        [ -n "$(ls -A "$out/stamps" 2>/dev/null)" ] && echo "web: compile flags changed: rebuilding the libraries"
        rm -rf "$out/stamps" "$prefix" "$out"/build-*
        mkdir -p "$out/stamps" "$prefix/lib/pkgconfig" "$prefix/include"
        printf '%s' "$flags_id" >"$out/stamps/flags"
    fi

    # step NAME: true when NAME still has to be built (its stamp is missing).
    step() { [ ! -f "$out/stamps/$1" ]; }
    done_step() { touch "$out/stamps/$1"; echo "web: built $1"; }

    cmake_dep() {
        local srcdir="$1" builddir="$2"; shift 2
        emcmake cmake -S "$srcdir" -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
            "-DCMAKE_CROSSCOMPILING_EMULATOR=$EMULATOR" -DBUILD_SHARED_LIBS=OFF \
            "-DCMAKE_C_FLAGS=$DEP_CFLAGS" "-DCMAKE_CXX_FLAGS=$DEP_CFLAGS" "$@" >"$builddir.log" 2>&1 \
            || { tail -n 30 "$builddir.log"; exit 1; }
        cmake --build "$builddir" -j "$jobs" >>"$builddir.log" 2>&1 || { tail -n 30 "$builddir.log"; exit 1; }
        cmake --install "$builddir" >>"$builddir.log" 2>&1 || { tail -n 30 "$builddir.log"; exit 1; }
    }

    if step sdl2; then
        s=$(fetch libsdl2)
        cmake_dep "$s" "$out/build-sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
        done_step sdl2
    fi

    if step zlib; then
        s=$(fetch zlib)
        (cd "$s" && make distclean >/dev/null 2>&1 || true
         cd "$s" && CFLAGS="$DEP_CFLAGS" emconfigure ./configure --static --prefix="$prefix" >"$out/zlib.log" 2>&1 \
            && emmake make -j "$jobs" libz.a >>"$out/zlib.log" 2>&1 && emmake make install >>"$out/zlib.log" 2>&1) \
            || { tail -n 30 "$out/zlib.log"; exit 1; }
        done_step zlib
    fi

    if step libpng; then
        s=$(fetch libpng1.6)
        cmake_dep "$s" "$out/build-libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
            -DZLIB_ROOT="$prefix"
        done_step libpng
    fi

    if step libjpeg; then
        s=$(fetch libjpeg-turbo)
        cmake_dep "$s" "$out/build-libjpeg" -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
        done_step libjpeg
    fi

    if step freetype; then
        s=$(fetch freetype)
        for m in $FT_MODULES; do echo "FT_USE_MODULE( ${m#*:}, ${m%%:*} )"; done >"$s/include/freetype/config/ftmodule.h"
        cmake_dep "$s" "$out/build-freetype" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
            -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON
        done_step freetype
    fi

    if step harfbuzz; then
        s=$(fetch harfbuzz)
        cmake_dep "$s" "$out/build-harfbuzz" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
            -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF
        done_step harfbuzz
    fi

    if step sqlite; then
        s=$(fetch sqlite3)
        b="$out/build-sqlite"; mkdir -p "$b"
        # Debian's source is the full tree: its own build makes the single-file amalgamation (with the host's compiler
        # and Tcl), which then compiles with emcc alone.
        (cd "$b" && "$s/configure" >"$out/build-sqlite.log" 2>&1 && make sqlite3.c >>"$out/build-sqlite.log" 2>&1) \
            || { tail -n 30 "$out/build-sqlite.log"; exit 1; }
        amalg="$b/sqlite3.c"
        # shellcheck disable=SC2086
        emcc $DEP_CFLAGS $SQLITE_OPTIONS -c "$amalg" -o "$b/sqlite3.o"
        emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
        cp "$(dirname "$amalg")/sqlite3.h" "$(dirname "$amalg")/sqlite3ext.h" "$prefix/include/"
        printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\nName: sqlite3\nDescription: SQLite\nVersion: 3.40.1\nLibs: -L${libdir} -lsqlite3\nCflags: -I${includedir}\n' \
            "$prefix" >"$prefix/lib/pkgconfig/sqlite3.pc"
        done_step sqlite
    fi

    if step tinyxml2; then
        s=$(fetch tinyxml2)
        cmake_dep "$s" "$out/build-tinyxml2" -Dtinyxml2_BUILD_TESTING=OFF -DBUILD_TESTING=OFF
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
        (cd "$s" && { make distclean >/dev/null 2>&1 || true; } && emconfigure ./configure --prefix="$prefix" --enable-static --disable-shared --host=i686-pc-linux-gnu \
            CFLAGS="$DEP_CFLAGS" >"$out/build-fribidi.log" 2>&1 \
            && emmake make -C lib -j "$jobs" install >>"$out/build-fribidi.log" 2>&1 \
            && emmake make install-pkgconfigDATA >>"$out/build-fribidi.log" 2>&1) \
            || { tail -n 30 "$out/build-fribidi.log"; exit 1; }
        done_step fribidi
    fi

    if step cryptopp; then
        s=$(fetch libcrypto++)
        # The cross makefile with emcc finds no known CPU, so it builds the portable C++ code alone; no assembly.
        (cd "$s" && make -f GNUmakefile-cross clean >/dev/null 2>&1
         emmake make -f GNUmakefile-cross -j "$jobs" static CXX=em++ AR=emar RANLIB=emranlib \
            CXXFLAGS="$DEP_CFLAGS -DNDEBUG -DCRYPTOPP_DISABLE_ASM" >"$out/build-cryptopp.log" 2>&1 \
            && make -f GNUmakefile-cross install-lib PREFIX="$prefix" >>"$out/build-cryptopp.log" 2>&1) \
            || { tail -n 30 "$out/build-cryptopp.log"; exit 1; }
        printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\nName: libcrypto++\nDescription: Crypto++\nVersion: 8.7.0\nLibs: -L${libdir} -lcryptopp\nCflags: -I${includedir}\n' \
            "$prefix" >"$prefix/lib/pkgconfig/libcrypto++.pc"
        done_step cryptopp
    fi

    if step minizip; then
        # Debian builds minizip from zlib's source: its contrib/minizip, compiled here as one small static library.
        s=$(fetch zlib)/contrib/minizip
        b="$out/build-minizip"; rm -rf "$b"; mkdir -p "$b" "$prefix/include/minizip"
        for f in ioapi unzip zip; do
            emcc $DEP_CFLAGS -DUSE_FILE32API -I"$prefix/include" -c "$s/$f.c" -o "$b/$f.o" 2>>"$out/build-minizip.log" \
                || { tail -n 30 "$out/build-minizip.log"; exit 1; }
        done
        emar rcs "$prefix/lib/libminizip.a" "$b"/*.o
        cp "$s/ioapi.h" "$s/unzip.h" "$s/zip.h" "$s/crypt.h" "$prefix/include/minizip/"
        printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\nName: minizip\nDescription: zip files\nVersion: 1.2.13\nRequires: zlib\nLibs: -L${libdir} -lminizip\nCflags: -I${includedir}/minizip\n' \
            "$prefix" >"$prefix/lib/pkgconfig/minizip.pc"
        done_step minizip
    fi

    if step sdl2_mixer; then
        s=$(fetch libsdl2-mixer)
        # The game's sounds are MP3 and Ogg Vorbis: the built-in decoders for those two (and WAVE), nothing loaded
        # at run time.
        cmake_dep "$s" "$out/build-sdl2-mixer" -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DCMAKE_POSITION_INDEPENDENT_CODE=OFF \
            -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
            -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_WAVPACK=OFF \
            -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
        done_step sdl2_mixer
    fi

    # Emscripten brings GL ES 2.0 and EGL itself: the engine's pkg-config look-ups find empty entries for them.
    for gl in glesv2 egl; do
        [ -f "$prefix/lib/pkgconfig/$gl.pc" ] || printf 'Name: %s\nDescription: provided by Emscripten\nVersion: 2.0\nLibs:\nCflags:\n' \
            "$gl" >"$prefix/lib/pkgconfig/$gl.pc"
    done
}

build_libraries "$deps" "-Os -pthread"
build_libraries "$deps/single" "-Os"
echo "web: libraries ready in build/web-deps (with threads) and build/web-deps/single (without)"

# --- the app -----------------------------------------------------------------------------------------------------
# build_app BUILD PREFIX THREADS: configures (when its options changed; CMake re-runs itself when its own files
# change) and builds the game in BUILD against the libraries in PREFIX, with worker threads or without.
build_app() {
    local build="$1" prefix="$2" threads="$3"
    # Optimised for size: the first visit downloads the whole module.
    local configure=(-G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DPIXELART_WERROR=ON -DPIXELART_WEB_THREADS="$threads"
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "-DCMAKE_CROSSCOMPILING_EMULATOR=$EMULATOR")
    export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
    if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/.configured-with" 2>/dev/null)" != "${configure[*]}" ]; then
        emcmake cmake -S "$root" -B "$build" "${configure[@]}" >"$build.configure.log" 2>&1 \
            || { tail -n 40 "$build.configure.log"; exit 1; }
        printf '%s' "${configure[*]}" >"$build/.configured-with"
    fi
    cmake --build "$build" -j "$jobs" --target pixelart
}
build_app "$root/build/web" "$deps/prefix" ON
build_app "$root/build/web-single" "$deps/single/prefix" OFF
# The threaded build's tree keeps the engine's libraries for the browser test's check pages.
export EM_PKG_CONFIG_PATH="$deps/prefix/lib/pkgconfig"

build="$root/build/web"
site="$build/site"
app="$build/apps/pixelart"
single="$root/build/web-single/apps/pixelart"
rm -rf "$site"; mkdir -p "$site/resources"
cp "$app/index.html" "$app/pixelart.js" "$app/pixelart.wasm" "$app/pixelart.worker.js" "$app/pixelart.data" "$site/"
# The module without threads, for a page that cannot be isolated; it reads the threaded module's pixelart.data.
cmp -s "$app/pixelart.data" "$single/pixelart-single.data" \
    || { echo "web: the two modules' packed resources differ" >&2; exit 1; }
cp "$single/pixelart-single.js" "$single/pixelart-single.wasm" "$site/"
# The service worker that isolates the page where the server sends no isolation headers.
cp "$root/apps/pixelart/web/isolation.js" "$site/"
# The files the game fetches as it reads them (the catalogue's images), as plain files where the listing says.
sed 's/ [0-9]*$//' "$app/ondemand.txt" | (cd "$root/resources" && xargs -r -d '\n' cp --parents -t "$site/resources")
echo "web: the page is in build/web/site/ (index.html, isolation.js, pixelart.js, .wasm, .worker.js, .data, pixelart-single.js and .wasm, and resources/)"

if [ "$serve" = 1 ]; then
    exec python3 "$root/scripts/web-serve.py" "$site" --port "$port"
fi

#!/usr/bin/env bash
# Builds the libraries of the web version for WebAssembly from Debian's own source packages (the versions
# the machine's archive holds) and installs them under BUILD/prefix. Each library is built once: a stamp
# file marks it done, so later runs cost nothing.
#   tools/web/build_libs.sh [build-dir]     (default: build-web/ beside the sources)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)"
src="$build/libs-src"
work="$build/libs-build"
prefix="$build/prefix"
jobs="${FLOPFIGHT_JOBS:-6}"
mkdir -p "$src" "$work" "$prefix/lib/pkgconfig" "$prefix/include"

# Only the prefix's own .pc files: the host's would hand native flags to a WebAssembly build.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# Emscripten's JavaScript passes need Debian's node modules (acorn).
export NODE_PATH=/usr/share/nodejs

# A library counts as built when its stamp holds the options it was built with: other options rebuild it.
stamp() { echo "$prefix/.built-$1"; }
built() { [ -f "$(stamp "$1")" ] && [ "$(cat "$(stamp "$1")")" = "$2" ]; }

# fetch PACKAGE: unpacks the source package once and prints its folder.
fetch() {
  local pkg="$1" dir
  dir="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n 1)"
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get source -qq "$pkg" >/dev/null 2>"$src/$pkg.log") || {
      cat "$src/$pkg.log" >&2
      echo "web: apt-get source $pkg failed" >&2
      exit 1
    }
    dir="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n 1)"
  fi
  echo "$dir"
}

# cmake_lib NAME PACKAGE BUILD_TYPE [cmake options...]: configures, builds and installs one CMake project.
cmake_lib() {
  local name="$1" pkg="$2" type="$3"
  shift 3
  built "$name" "$type $*" && return 0
  local dir started=$SECONDS
  dir="$(fetch "$pkg")"
  rm -rf "$work/$name"
  emcmake cmake -S "$dir" -B "$work/$name" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/$name" >>"$work/$name.log" 2>&1 || {
      tail -n 40 "$work/$name.log" >&2
      echo "web: building $name failed (log: $work/$name.log)" >&2
      exit 1
    }
  echo "$type $*" >"$(stamp "$name")"
  echo "web: built $name in $((SECONDS - started)) s"
}

# SQLite as one amalgamated file: made by the source tree's own tools on the host, then compiled alone.
sqlite_lib() {
  built sqlite3 "${SQLITE_FLAGS[*]}" && return 0
  local dir started=$SECONDS
  dir="$(fetch sqlite3)"
  mkdir -p "$work/sqlite3"
  (
    cd "$work/sqlite3"
    [ -f Makefile ] || env -u PKG_CONFIG_LIBDIR "$dir/configure" --disable-tcl >/dev/null
    make -j "$jobs" sqlite3.c >/dev/null
    emcc -c sqlite3.c -o sqlite3.o "${SQLITE_FLAGS[@]}"
    emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    cp sqlite3.h "$prefix/include/"
  ) >"$work/sqlite3.log" 2>&1 || {
    tail -n 40 "$work/sqlite3.log" >&2
    echo "web: building sqlite3 failed (log: $work/sqlite3.log)" >&2
    exit 1
  }
  printf 'prefix=%s\nName: sqlite3\nDescription: SQLite\nVersion: 3\nLibs: -L${prefix}/lib -lsqlite3\nCflags: -I${prefix}/include\n' \
    "$prefix" >"$prefix/lib/pkgconfig/sqlite3.pc"
  echo "${SQLITE_FLAGS[*]}" >"$(stamp sqlite3)"
  echo "web: built sqlite3 in $((SECONDS - started)) s"
}

# zlib's CMake project wants Windows files the Debian source leaves out: its own configure instead.
zlib_lib() {
  built zlib "$SMALL" && return 0
  local dir started=$SECONDS
  dir="$(fetch zlib)"
  rm -rf "$work/zlib" && cp -r "$dir" "$work/zlib"
  (cd "$work/zlib" && CFLAGS="$SMALL" emconfigure ./configure --static --prefix="$prefix" && emmake make -j "$jobs" install) \
    >"$work/zlib.log" 2>&1 || {
    tail -n 40 "$work/zlib.log" >&2
    echo "web: building zlib failed (log: $work/zlib.log)" >&2
    exit 1
  }
  echo "$SMALL" >"$(stamp zlib)"
  echo "web: built zlib in $((SECONDS - started)) s"
}

# nlohmann-json is headers only: they are taken as they are.
json_headers() {
  built nlohmann-json headers && return 0
  local dir
  dir="$(fetch nlohmann-json3)"
  rm -rf "$prefix/include/nlohmann" && cp -r "$dir/include/nlohmann" "$prefix/include/"
  echo headers >"$(stamp nlohmann-json)"
}

# The page downloads all of it: what does not run every frame is built small (MinSizeRel, -Os), the
# physics fast. SQLite leaves out what the settings store never uses.
SMALL="-Os"
SQLITE_FLAGS=(-Os -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_LOAD_EXTENSION
  -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_UTF16
  -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_AUTHORIZATION
  -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_JSON -DSQLITE_DQS=0 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS)

"$root/tools/web/apt_sources.sh"

zlib_lib
cmake_lib libpng libpng1.6 MinSizeRel -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF \
  -DZLIB_ROOT="$prefix"
cmake_lib freetype freetype MinSizeRel -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_lib box2d box2d Release -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
cmake_lib sdl2 libsdl2 MinSizeRel -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
cmake_lib sdl2_ttf libsdl2-ttf MinSizeRel -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
cmake_lib sdl2_image libsdl2-image MinSizeRel -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF \
  -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF \
  -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
cmake_lib sdl2_mixer libsdl2-mixer MinSizeRel -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_WAVE=ON \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF
sqlite_lib
json_headers

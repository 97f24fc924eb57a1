#!/usr/bin/env bash
# Builds the web version into BUILD/site (index.html, flopfight.js, flopfight.wasm, flopfight.data and
# the page's static files): installs what it needs, builds the libraries once, then the game.
#   tools/web/build.sh [build-dir]     (default: build-web/ beside the sources)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build-web}"
jobs="${FLOPFIGHT_JOBS:-6}"

packages=(emscripten dpkg-dev cmake ninja-build make gcc tcl fonts-dejavu-core python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "web: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

FLOPFIGHT_JOBS="$jobs" "$root/tools/web/build_libs.sh" "$build"
export NODE_PATH=/usr/share/nodejs
export PKG_CONFIG_LIBDIR="$build/prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
if [ ! -f "$build/game/build.ninja" ]; then
  emcmake cmake -S "$root" -B "$build/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$build/prefix" -DFLOPFIGHT_SITE_DIR="$build/site" \
    -DFLOPFIGHT_BENCH=OFF -DFLOPFIGHT_HEADER_CHECK=OFF >"$build/game-configure.log" 2>&1 || {
    cat "$build/game-configure.log" >&2
    echo "web: configuring the game failed" >&2
    exit 1
  }
fi
ninja -C "$build/game" -j "$jobs"

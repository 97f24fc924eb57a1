#!/usr/bin/env bash
# Installs the Debian packages the game needs (when missing), then configures and builds.
#   tools/setup.sh [build-dir] [cmake options...]
# redis-server is for the tests of the shared room directory, which start their own.
# FLOPFIGHT_TARGETS names what to build (default: everything); FLOPFIGHT_EXTRA_PACKAGES adds packages.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true

packages=(cmake ninja-build g++ pkg-config
  libbox2d-dev libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev fonts-dejavu-core
  libenet-dev libsqlite3-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libhiredis-dev redis-server libwebsockets-dev)
# Packages only some builds need (clang for the fuzz targets), space-separated.
read -r -a extra <<<"${FLOPFIGHT_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Options given are applied to an existing build too, so a build folder made earlier with other options
# does not silently keep them.
if [ ! -f "$build/build.ninja" ] || [ "$#" -gt 0 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${FLOPFIGHT_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
fi
jobs="${FLOPFIGHT_JOBS:-$(nproc)}"
ninja -C "$build" -j "$jobs" ${FLOPFIGHT_TARGETS:-}

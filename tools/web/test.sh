#!/usr/bin/env bash
# Builds the web version and runs its tests in a headless Chromium (tests/web/web_test.mjs), installing
# Chromium and the test's pinned node packages when they are missing.   tools/web/test.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build-web}"
"$root/tools/web/build.sh" "$build"

missing=()
command -v chromium >/dev/null || missing+=(chromium)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "web: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
tests="$root/tests/web"
# The lock file pins every package; a changed lock reinstalls them.
if [ ! -f "$tests/node_modules/.package-lock.json" ] || [ "$tests/package-lock.json" -nt "$tests/node_modules/.package-lock.json" ]; then
  (cd "$tests" && npm ci --no-audit --no-fund --silent)
fi
cd "$tests"
# The native room server and game, when ./test has built them, let the page play an online match through
# the server's WebSocket port with native games.
if [ -z "${FLOPFIGHT_SERVER:-}" ] && [ -x "$root/build/flopfight-server" ]; then
  export FLOPFIGHT_SERVER="$root/build/flopfight-server"
fi
if [ -z "${FLOPFIGHT_GAME:-}" ] && [ -x "$root/build/flopfight" ]; then
  export FLOPFIGHT_GAME="$root/build/flopfight"
fi
exec node web_test.mjs "$build/site"

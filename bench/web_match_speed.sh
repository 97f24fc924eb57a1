#!/usr/bin/env bash
# The same headless 60 s offline match, played by the bot, natively and as WebAssembly under node: prints
# game seconds per real second of each (best of three runs) and how many times slower the wasm is.
#   bench/web_match_speed.sh [native-build] [web-build]     (defaults: build/ and build-web/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${1:-$root/build}/flopfight"
site="${2:-$root/build-web}/site"
[ -x "$native" ] || { echo "bench: no $native (tools/setup.sh builds it)" >&2; exit 1; }
[ -f "$site/flopfight.js" ] || { echo "bench: no $site/flopfight.js (tools/web/build.sh builds it)" >&2; exit 1; }
match=(--headless --autoplay --seconds 60 --seed 3 --summary)

# best "game seconds per second" of three runs of a command
best() {
  local top=0 v
  for _ in 1 2 3; do
    v="$("$@" 2>/dev/null | sed -n 's/.* \([0-9]*\) game seconds per second$/\1/p')"
    [ -n "$v" ] && [ "$v" -gt "$top" ] && top="$v"
  done
  echo "$top"
}
n="$(best "$native" "${match[@]}")"
# Node's own fetch cannot read a local file; the runtime then reads it from disk as node does.
w="$(cd "$site" && best node --no-experimental-fetch flopfight.js "${match[@]}" --assets /assets)"
[ "$n" -gt 0 ] && [ "$w" -gt 0 ] || { echo "bench: a run printed no speed (native $n, wasm $w)" >&2; exit 1; }
awk -v n="$n" -v w="$w" 'BEGIN { printf "web match: native %d, wasm under node %d game seconds per second (%.2fx slower)\n", n, w, n / w }'

#!/usr/bin/env bash
# Serves a built web site on loopback and prints its address.   tools/web/serve.sh SITE_DIR [--port N]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
site="$1"
shift
port=8080
if [ "${1:-}" = "--port" ] && [ -n "${2:-}" ]; then port="$2"; fi
# The site's own server sends its files compressed; without it, Python's plain one does.
if [ -f "$root/tools/web/serve.py" ]; then
  exec python3 "$root/tools/web/serve.py" "$site" --port "$port"
fi
echo "web: serving $site at http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"

#!/usr/bin/env bash
# Adds a source-package entry for each binary archive the machine already uses, when it has none, so
# that `apt-get source` fetches the same versions the machine installs. Needs root (or sudo).
set -euo pipefail
lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
existing=()
for f in "${lists[@]}"; do [ -f "$f" ] && existing+=("$f"); done
if ((${#existing[@]})) && grep -Eqs '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' "${existing[@]}"; then
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
out="$(mktemp)"
for f in "${existing[@]}"; do
  case "$f" in
    *.sources) sed -E 's/^Types:.*/Types: deb-src/' "$f" >>"$out"; echo >>"$out" ;;
    *) sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >>"$out.list" ;;
  esac
done
[ -s "$out" ] && $sudo install -m 644 "$out" /etc/apt/sources.list.d/flopfight-src.sources
[ -s "$out.list" ] && $sudo install -m 644 "$out.list" /etc/apt/sources.list.d/flopfight-src.list
rm -f "$out" "$out.list"
echo "web: added source-package entries for the machine's archives"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq

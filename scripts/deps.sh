#!/usr/bin/env bash
# Installs the Debian packages Angulon needs, only those that are missing.
# Usage: scripts/deps.sh build|test|bench
set -euo pipefail
want=(qt6-base-dev libgl-dev cmake g++ make fonts-liberation xdg-utils)
case "${1:-build}" in
  build) ;;
  test) want+=(xvfb xauth openbox x11-utils xdotool clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file) ;;
  bench) want+=(xvfb xauth x11-utils valgrind) ;;
  *) echo "usage: scripts/deps.sh build|test|bench" >&2; exit 2 ;;
esac
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

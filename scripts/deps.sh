#!/usr/bin/env bash
# Installs the Debian packages Angulon needs, only those that are missing.
# Usage: scripts/deps.sh build|test|bench
set -euo pipefail
want=(qt6-base-dev libgl-dev libxcb-shape0-dev libxcb-shm0-dev libeigen3-dev pkgconf cmake g++ make fonts-liberation xdg-utils)
case "${1:-build}" in
  build) ;;
  test) want+=(xvfb xauth openbox x11-utils x11-xserver-utils xdotool weston mutter xwayland dbus-daemon dbus-bin sway pipewire grim xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk qt6-wayland clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file man-db groff-base bsdextrautils locales) ;;
  bench) want+=(xvfb xauth x11-utils valgrind) ;;
  *) echo "usage: scripts/deps.sh build|test|bench" >&2; exit 2 ;;
esac
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The tests run once more where the decimal separator is a comma.
if [ "${1:-build}" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  echo "Generating the locale de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

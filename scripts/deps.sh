#!/usr/bin/env bash
# Installs the Debian packages Angulon needs, only those that are missing.
# Usage: scripts/deps.sh [build|run|test|bench|kde|gnome|stellarium ...]
# (kde and gnome: the desktops scripts/check-desktops.sh starts; stellarium: the
# planetarium that scripts/stellarium-sizes.sh asks for the sky tests' figures
# and scripts/render-screens.sh draws the tests' screens with)
set -euo pipefail
want=(qt6-base-dev libgl-dev libxcb-shape0-dev libxcb-shm0-dev libeigen3-dev libnova-dev liberfa-dev libboost-dev libcfitsio-dev libsep-dev pkgconf cmake g++ make fonts-liberation xdg-utils)
[ $# -gt 0 ] || set -- build
# Solving a chart: astrometry.net and the index files of 1-30° fields.
solver=(astrometry.net astrometry-data-tycho2-10-19-littleendian libcfitsio10)
desktop=(xwayland dbus-daemon dbus-bin util-linux x11-xserver-utils x11-utils qt6-wayland xdg-desktop-portal)
for group in "$@"; do
  case "$group" in
    build) ;;
    # What "Solve chart" runs; without it the program says what to install.
    run) want+=("${solver[@]}") ;;
    test) want+=("${solver[@]}" xvfb xauth openbox x11-utils x11-xserver-utils xdotool weston mutter xwayland dbus-daemon dbus-bin sway pipewire grim xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk qt6-wayland clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file man-db groff-base bsdextrautils locales) ;;
    bench) want+=("${solver[@]}" xvfb xauth x11-utils valgrind) ;;
    # The KDE portal builds its screenshot dialog (QML, Qt 5 on Wayland) even
    # when it asks nothing; without these modules it ends before it answers.
    kde) want+=("${desktop[@]}" kwin-wayland xdg-desktop-portal-kde qtwayland5 qml-module-org-kde-kirigami2
                qml-module-qtquick-controls2 qml-module-qtquick-layouts plasma-workspace) ;;
    gnome) want+=("${desktop[@]}" gnome-shell mutter xdg-desktop-portal-gnome libglib2.0-bin dconf-service
                  dconf-gsettings-backend) ;;
    stellarium) want+=(stellarium xvfb xauth imagemagick python3 python3-numpy libgl1-mesa-dri diffutils) ;;
    *) echo "usage: scripts/deps.sh [build|run|test|bench|kde|gnome|stellarium ...]" >&2; exit 2 ;;
  esac
done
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
if [[ " $* " == *" test "* ]] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  echo "Generating the locale de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

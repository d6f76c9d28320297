#!/usr/bin/env bash
# Fit to image through the desktop's Screenshot portal under a headless KDE
# Plasma compositor (KWin) and GNOME Shell, each with XWayland and its own
# portal backend, at output scales 1 and 2. A manual check, not part of
# scripts/test.sh: it installs two desktops and GNOME Shell may hang at start.
#
# Usage: scripts/check-desktops.sh [kde|gnome|all] [build dir, default build]
#   ANGULON_SCALES="1 2"        the output scales to try
#   ANGULON_DESKTOP_TIMEOUT=180 seconds one desktop at one scale may take
#   ANGULON_KEEP=1              keep each run's folder (logs, result lines)
#
# It reuses the sub-programs of tests/e2e_screenread_wayland: the disc window
# (--show-disc, native Wayland), a read of one rectangle (--read, XWayland) for
# the portal's time and the image's size, and Angulon's windows pressing Fit to
# image over the disc (--fit, XWayland). Per desktop and scale it prints the
# fitted diameter against the drawn 194.8 px, where the circle went, whether
# each file the portal named is gone, and how long the portal took. The
# sub-programs grant screenshots in the portal's permission store first, as a
# user would in the desktop's dialog (table and id "screenshot", app id "":
# xdg-desktop-portal 1.16 looks that up on each call under GNOME, and does not
# ask under KDE, whose portal backend takes the picture without a dialog).
# Everything runs as the user nobody (XWayland turns away clients of root), in a
# folder of its own under /tmp, on private session (and, for GNOME, system)
# buses; each run has a time limit and everything it started ends with it.
set -uo pipefail

which=${1:-all}
build=build
[ $# -lt 2 ] || build=$(realpath -m "$2")
case "$which" in
  kde) desktops=(kde) ;;
  gnome) desktops=(gnome) ;;
  all) desktops=(kde gnome) ;;
  *) echo "usage: scripts/check-desktops.sh [kde|gnome|all] [build dir]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.." || exit 2
[ "$(id -u)" -eq 0 ] || { echo "run it as root: it starts each desktop as the user nobody" >&2; exit 2; }

# ---- packages and the test program
scripts/deps.sh "${desktops[@]}" || exit 1
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$build" --target e2e_screenread_wayland -j2 >/dev/null || exit 1
program=$(realpath "$build/tests/e2e_screenread_wayland")

version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }
user=65534
width=1920 height=1080
disc=194.8 # the disc window's diameter, logical pixels
limit=${ANGULON_DESKTOP_TIMEOUT:-180} # seconds a desktop and scale may take in all

# ---- one run: a desktop at a scale, in a session of its own
# Writes the session's folder; its session.sh runs inside dbus-run-session as the user.
prepare() { # desktop scale dir
  local desktop=$1 scale=$2 dir=$3
  mkdir -p "$dir"/{home/Pictures,run,out,bin,services}
  chmod 755 "$dir" "$dir"/{home,home/Pictures,out,bin,services}
  chmod 700 "$dir/run"
  cp "$program" "$dir/bin/"
  local services=(org.freedesktop.portal.Desktop org.freedesktop.impl.portal.PermissionStore)
  case $desktop in
    kde)
      services+=(org.freedesktop.impl.portal.desktop.kde)
      # A copy without the file capabilities the user may not take up.
      cp /usr/bin/kwin_wayland "$dir/bin/kwin_wayland"
      ;;
    gnome)
      services+=(org.freedesktop.impl.portal.desktop.gnome org.freedesktop.impl.portal.desktop.gtk ca.desrt.dconf)
      ;;
  esac
  # Only the portal and what it needs: the documents portal, which cannot
  # mount its file system here, would hold the portal's start.
  for s in "${services[@]}"; do
    [ -f "/usr/share/dbus-1/services/$s.service" ] && cp "/usr/share/dbus-1/services/$s.service" "$dir/services/"
  done
  cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir=/tmp</listen>
<auth>EXTERNAL</auth><servicedir>$dir/services</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
EOF
  # GNOME Shell wants a system bus too (logind, accounts): an empty one of its
  # own, as open as the session's (a system bus's rules turn away its replies).
  cat >"$dir/system.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><keep_umask/><listen>unix:path=$dir/run/system_bus</listen>
<auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
EOF
  cp "$(dirname "$(realpath "$0")")/check-desktops-session.sh" "$dir/session.sh"
  chown -R "$user:$user" "$dir"
}

# Prints the lines of one run; returns 0 when the fit found the disc.
run_one() { # desktop scale [GNOME's layout]
  local desktop=$1 scale=$2 layout=${3:-} dir rc
  dir=$(mktemp -d /tmp/angulon-desktop-XXXXXX)
  prepare "$desktop" "$scale" "$dir"
  # X servers keep their sockets here; XWayland of an ordinary user cannot make it.
  [ -d /tmp/.X11-unix ] || { mkdir /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; }
  local current
  case $desktop in kde) current=KDE ;; gnome) current=GNOME ;; esac
  # A session of its own: whatever is left of it at the end is found by its id.
  setsid --wait timeout -k 5 "$limit" setpriv --reuid=$user --regid=$user --clear-groups -- \
    env -i HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    NO_AT_BRIDGE=1 XDG_CURRENT_DESKTOP=$current XDG_SESSION_TYPE=wayland \
    dbus-run-session --config-file="$dir/bus.conf" -- \
    bash "$dir/session.sh" "$desktop" "$scale" "$dir" $width $height $layout >"$dir/result" 2>"$dir/log" &
  local pid=$!
  wait $pid
  rc=$?
  # Anything of the session still running (its id is the setsid child's pid).
  local left
  left=$(ps -o pid= -s "$pid" 2>/dev/null | tr -d ' ' | tr '\n' ' ')
  [ -n "$left" ] && kill -9 $left 2>/dev/null
  local how=
  case $desktop/$layout in
    kde/system) how="X11 windows scaled by KWin (its default)" ;;
    kde/themselves) how="X11 windows unscaled with Xft.dpi (Plasma's \"Apply scaling themselves\")" ;;
    gnome/physical) how="mutter's default layout: X11 windows unscaled with Xft.dpi" ;;
    gnome/logical) how="mutter's scale-monitor-framebuffer: X11 windows scaled by mutter" ;;
  esac
  report "$desktop" "$scale${how:+, $how}" "$dir" "$rc"
  rc=$?
  if [ -n "${ANGULON_KEEP:-}" ]; then echo "  (kept $dir)"; else rm -rf "$dir"; fi
  return $rc
}

# The figures of a run, from the session's result lines (see check-desktops-session.sh).
report() { # desktop scale dir rc
  local desktop=$1 scale=$2 dir=$3 rc=$4
  local res="$dir/result"
  echo "== $desktop, output scale $scale"
  if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
    echo "  TIMEOUT after $limit s"
  fi
  grep -h '^note ' "$res" | sed 's/^note /  /'
  local shown line ok=1
  shown=$(grep -h '^disc shown' "$res" | head -1)
  if [ -z "$shown" ]; then
    echo "  the disc window never showed"
    echo "  last lines of the session's log:"; tail -n 15 "$dir/log" "$dir/out/compositor.log" | sed 's/^/    /'
    return 1
  fi
  # disc shown <w> <h> <ratio>: the disc window's logical size and scale
  local dw dh
  read -r _ _ dw dh _ <<<"$shown"
  echo "  disc window: $dw x $dh logical pixels, ratio $(cut -d' ' -f5 <<<"$shown")"
  local ex ey
  read -r _ ex ey <<<"$(grep -h '^expect ' "$res" | head -1)"
  # read <n> <w> <h> <ratio> <ms> <turns>
  local reads
  reads=$(grep -h '^read read ' "$res" | awk '{printf "%s%s x %s px, ratio %s, %s ms", (NR > 1 ? "; " : ""), $4, $5, $6, $7}')
  if [ "$(grep -c '^read read ' "$res")" = 2 ]; then
    echo "  portal reads of 200 x 200 X pixels (first starts the portal; then again): $reads"
  else
    echo "  portal read failed: $(grep -h '^read ' "$res" | grep -v '^read read' | head -1)"
    ok=0
  fi
  for name in shown hidden; do
    # fit <name> <ms> <ring width> <bars' diameter> <centre x> <centre y> <line>
    line=$(grep -h "^fit $name " "$res" | head -1)
    if [ -z "$line" ]; then
      echo "  fit ($name overlays): no result"
      ok=0
      continue
    fi
    set -- $line
    local ms=$3 ring=$4 cx=$6 cy=$7
    shift 7
    local text="$*" d
    d=$(sed -n 's/^Base circle: disc edge, diameter \([0-9.,]*\).*/\1/p' <<<"$text" | tr , .)
    if [ -n "$d" ]; then
      awk -v d="$d" -v ms="$ms" -v ring="$ring" -v cx="$cx" -v cy="$cy" -v want="$disc" -v name="$name" \
        -v ex="$ex" -v ey="$ey" 'BEGIN{
          printf "  fit (%s overlays): diameter %.2f px, %+.2f from %.1f; circle %d px at (%.2f, %.2f), disc at (%.2f, %.2f); %d ms\n",
            name, d, d - want, want, ring, cx, cy, ex, ey, ms }'
      # As the sway test wants it: within 0.15 px, the circle's centre within 0.75 px.
      awk -v d="$d" -v want="$disc" -v cx="$cx" -v cy="$cy" -v ex="$ex" -v ey="$ey" 'function abs(v) { return v < 0 ? -v : v }
        BEGIN { exit !(abs(d - want) < 0.15 && abs(cx - ex) <= 0.75 && abs(cy - ey) <= 0.75) }' || ok=0
    else
      echo "  fit ($name overlays): \"$text\" in $ms ms"
      ok=0
    fi
  done
  local gone left shots
  gone=$(grep -c '^file gone ' "$res") left=$(grep -c '^file left ' "$res")
  echo "  portal's files: $gone named and removed, $left left behind" \
    "$(grep -h '^file ' "$res" | head -1 | cut -d' ' -f3- | sed 's/.\+/(e.g. &)/')"
  [ "$left" = 0 ] && [ "$gone" -gt 0 ] || ok=0
  shots=$(grep -h '^pictures ' "$res" | head -1)
  shots=${shots#pictures }
  if [ -z "$shots" ]; then
    echo "  PNG files in the user's home: not looked for"
  elif [ "$shots" = "0" ]; then
    echo "  PNG files in the user's home: none"
  else
    echo "  PNG files in the user's home: LEFT $(grep -h '^picture ' "$res" | sed 's/^picture //' | tr '\n' ' ')"
    ok=0
  fi
  if [ $ok = 1 ]; then
    echo "  result: OK"
  else
    echo "  result: FAILED; last lines of the session's log:"
    tail -n 15 "$dir/log" "$dir/out/compositor.log" | sed 's/^/    /'
  fi
  [ $ok = 1 ]
}

failed=0
for d in "${desktops[@]}"; do
  case $d in
    kde) echo "KWin $(version kwin-wayland), xdg-desktop-portal-kde $(version xdg-desktop-portal-kde)," \
      "xdg-desktop-portal $(version xdg-desktop-portal), Xwayland $(version xwayland)" ;;
    gnome) echo "GNOME Shell $(version gnome-shell), mutter $(version mutter), xdg-desktop-portal-gnome" \
      "$(version xdg-desktop-portal-gnome), xdg-desktop-portal $(version xdg-desktop-portal), Xwayland $(version xwayland)" ;;
  esac
  for scale in ${ANGULON_SCALES:-1 2}; do
    if [ "$d" = gnome ] && [ "$scale" != 1 ]; then
      # GNOME's default shows X11 windows unscaled (its settings daemon sets
      # Xft.dpi); with mutter's scale-monitor-framebuffer it scales them.
      run_one "$d" "$scale" physical || failed=1
      run_one "$d" "$scale" logical || failed=1
    elif [ "$d" = kde ] && [ "$scale" != 1 ]; then
      # Plasma scales X11 windows by default, or lets them scale themselves.
      run_one "$d" "$scale" system || failed=1
      run_one "$d" "$scale" themselves || failed=1
    else
      run_one "$d" "$scale" || failed=1
    fi
  done
done
exit $failed

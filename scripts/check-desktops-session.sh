# shellcheck shell=bash
# The inside of one run of scripts/check-desktops.sh: run by it as the user
# nobody within a private session bus. Starts the desktop headless, then the
# disc window, the portal reads and the fit, and prints result lines:
#   note <text>, disc shown <w> <h> <ratio>, read <the --read line>,
#   fit <the --fit line>, pictures <count>, picture <file>
# Usage: session.sh kde|gnome <scale> <folder> <width> <height>
desktop=$1 scale=$2 dir=$3 width=$4 height=$5
program="$dir/bin/e2e_screenread_wayland"
socket=wayland-angulon
pids=()
stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
}
trap stop EXIT
note() { echo "note $*"; }

if [ "$desktop" = gnome ]; then
  dbus-daemon --nofork --config-file="$dir/system.conf" >&2 &
  pids+=($!)
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/run/system_bus
  for _ in $(seq 50); do [ -S "$dir/run/system_bus" ] && break; sleep 0.1; done
fi

case $desktop in
  kde)
    "$dir/bin/kwin_wayland" --virtual --xwayland --width "$width" --height "$height" --scale "$scale" \
      --socket "$socket" --no-lockscreen --no-global-shortcuts --no-kactivities >&2 &
    ;;
  gnome)
    gnome-shell --headless --wayland --virtual-monitor "${width}x$height" --wayland-display="$socket" >&2 &
    ;;
esac
compositor=$!
pids+=($compositor)

# The compositor's X display: the lock file naming it (or its XWayland).
DISPLAY=
for _ in $(seq 600); do
  for lock in /tmp/.X*-lock; do
    p=$(tr -d ' \n' <"$lock" 2>/dev/null)
    [ -n "$p" ] || continue
    if [ "$p" = "$compositor" ] || [ "$(ps -o ppid= -p "$p" 2>/dev/null | tr -d ' ')" = "$compositor" ]; then
      n=${lock#/tmp/.X}
      DISPLAY=:${n%-lock}
    fi
  done
  [ -n "$DISPLAY" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$compositor" 2>/dev/null || { note "the compositor ended at start"; exit 1; }
  sleep 0.1
done
if [ -z "$DISPLAY" ] || [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
  note "the compositor did not come up within 60 s (X display '${DISPLAY}')"
  exit 1
fi
export DISPLAY WAYLAND_DISPLAY=$socket
dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE >&2

# The portal's answers, for the files it named.
dbus-monitor --session "type='signal',interface='org.freedesktop.portal.Request',member='Response'" \
  >"$dir/out/responses.txt" 2>/dev/null &
pids+=($!)

# The disc, native Wayland, over the whole output; it stays until its input closes.
mkfifo "$dir/run/disc.in"
QT_QPA_PLATFORM=wayland "$program" --show-disc full <"$dir/run/disc.in" >"$dir/out/disc.txt" &
pids+=($!)
exec 3>"$dir/run/disc.in"
for _ in $(seq 200); do grep -q '^shown' "$dir/out/disc.txt" && break; sleep 0.1; done
line=$(grep '^shown' "$dir/out/disc.txt")
[ -n "$line" ] || { note "the disc window did not show"; exit 1; }
echo "disc $line"

# The portal alone: a rectangle about the middle of the X server's screen, twice
# (the first call starts the portal and its backend).
x=$((width / scale / 2 - 100)) y=$((height / scale / 2 - 100))
QT_QPA_PLATFORM=xcb timeout 70 "$program" --read "$dir/out" "$x,$y,200,200" "$x,$y,200,200" | sed 's/^/read /'

# Fit to image with Angulon's windows.
QT_QPA_PLATFORM=xcb timeout 100 "$program" --fit "$dir/out" | sed 's/^/fit /'

# The files the portal named, and whether each is gone; then anything left
# where the desktops write their screenshots.
sleep 0.5
while IFS= read -r uri; do
  f=$(printf '%b' "$(sed 's/%/\\x/g' <<<"${uri#file://}")")
  if [ -e "$f" ]; then echo "file left $f"; else echo "file gone $f"; fi
done < <(grep -o '"file://[^"]*"' "$dir/out/responses.txt" | tr -d '"')
n=0
while IFS= read -r f; do
  echo "picture $f"
  n=$((n + 1))
done < <(find "$HOME/Pictures" -type f 2>/dev/null)
echo "pictures $n"
exec 3>&-

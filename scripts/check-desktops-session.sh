# shellcheck shell=bash
# The inside of one run of scripts/check-desktops.sh: run by it as the user
# nobody within a private session bus. Starts the desktop headless, then the
# disc window, the portal reads and the fit, and prints result lines:
#   note <text>, disc shown <w> <h> <ratio>, expect <x> <y> (the disc's centre
#   in Angulon's logical pixels), read <the --read line>, fit <the --fit line>,
#   file gone|left <file the portal named>, pictures <count>, picture <file>
# Usage: session.sh kde|gnome <scale> <folder> <width> <height> [layout]
# The layout says how X11 windows are scaled. GNOME: physical (its default)
# leaves them unscaled and tells them the scale by Xft.dpi, as its settings
# daemon does; logical (mutter's scale-monitor-framebuffer) scales them as KWin
# and sway do. KDE: system (its default) scales them; themselves leaves them
# unscaled with Xft.dpi, as Plasma's "Apply scaling themselves".
desktop=$1 scale=$2 dir=$3 width=$4 height=$5 layout=${6:-}
[ -n "$layout" ] || { [ "$desktop" = gnome ] && layout=physical || layout=system; }
program="$dir/bin/e2e_screenread_wayland"
socket=wayland-angulon
log="$dir/out/compositor.log"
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

if [ "$desktop" = gnome ] && [ "$layout" = logical ]; then
  gsettings set org.gnome.mutter experimental-features "['scale-monitor-framebuffer']" >&2 ||
    note "could not set mutter's scale-monitor-framebuffer"
fi

if [ "$desktop" = kde ] && [ "$layout" = themselves ]; then
  mkdir -p "$HOME/.config"
  printf '[Xwayland]\nScale=%s\n' "$scale" >"$HOME/.config/kwinrc"
fi

case $desktop in
  kde)
    "$dir/bin/kwin_wayland" --virtual --xwayland --width "$width" --height "$height" --scale "$scale" \
      --socket "$socket" --no-lockscreen --no-global-shortcuts --no-kactivities >"$log" 2>&1 &
    ;;
  gnome)
    gnome-shell --headless --wayland --virtual-monitor "${width}x$height" --wayland-display="$socket" >"$log" 2>&1 &
    ;;
esac
compositor=$!
pids+=("$compositor")

# The compositor's X display: the lock file naming it (or its XWayland);
# mutter keeps a second display for its own services and names the public one.
DISPLAY=
for _ in $(seq 600); do
  if [ "$desktop" = gnome ]; then
    DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$log" | head -1)
    auth=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
    [ -n "$auth" ] && export XAUTHORITY=$auth
  else
    for lock in /tmp/.X*-lock; do
      p=$(tr -d ' \n' <"$lock" 2>/dev/null)
      [ -n "$p" ] || continue
      if [ "$p" = "$compositor" ] || [ "$(ps -o ppid= -p "$p" 2>/dev/null | tr -d ' ')" = "$compositor" ]; then
        n=${lock#/tmp/.X}
        DISPLAY=:${n%-lock}
      fi
    done
  fi
  [ -n "$DISPLAY" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$compositor" 2>/dev/null || { note "the compositor ended at start"; exit 1; }
  sleep 0.1
done
if [ -z "$DISPLAY" ] || [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
  note "the compositor did not come up within 60 s (X display '${DISPLAY}')"
  exit 1
fi
export DISPLAY WAYLAND_DISPLAY=$socket
dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE ${XAUTHORITY:+XAUTHORITY} >&2

if [ "$scale" != 1 ] && { [ "$layout" = themselves ] || [ "$layout" = physical ]; }; then
  xft=$((96 * scale))
  echo "Xft.dpi: $xft" | xrdb -merge >&2 || note "xrdb failed"
fi

# GNOME Shell opens on its overview, where windows show shrunk.
if [ "$desktop" = gnome ]; then
  for _ in $(seq 100); do grep -q 'GNOME Shell started' "$log" && break; sleep 0.1; done
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >&2 ||
    note "could not close GNOME Shell's overview"
  # The output's scale, for this session only (the virtual monitor offers 1 and 2).
  config() {
    gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
      --method "org.gnome.Mutter.DisplayConfig.$1" "${@:2}"
  }
  state=$(config GetCurrentState)
  if [ "$scale" != 1 ]; then
    serial=$(sed -n 's/^(uint32 \([0-9]*\),.*/\1/p' <<<"$state")
    mode=$(grep -o "('[0-9]*x[0-9]*@[0-9.]*'" <<<"$state" | head -1 | tr -d "('")
    config ApplyMonitorsConfig "$serial" 1 "[(0, 0, $scale.0, 0, true, [('Meta-0', '$mode', @a{sv} {})])]" \
      '@a{sv} {}' >&2 || note "mutter refused scale $scale: $(config GetCurrentState)"
    sleep 1
    state=$(config GetCurrentState)
  fi
  note "mutter's layout mode $(grep -o "'layout-mode': <uint32 [0-9]*>" <<<"$state" | grep -o '[0-9]*>' | tr -d '>')" \
    "(1 logical, 2 physical), output scale $(grep -o '\[([0-9]*, [0-9]*, [0-9.]*,' <<<"$state" | cut -d, -f3 | tr -d ' ')"
fi

note "X screen $(xdpyinfo 2>/dev/null | sed -n 's/ *dimensions: *\([0-9x]*\) pixels.*/\1/p')," \
  "Xft.dpi ${xft:-none}"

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
# Where the disc is in Angulon's logical pixels: the output's, whether the
# desktop scales X11 windows or Xft.dpi tells Qt the scale; the disc lies
# (13.3, -7.6) from the middle (kDiscDx, kDiscDy in the test).
read -r _ w h _ <<<"$line"
read -r cx cy < <(awk -v w="$w" -v h="$h" 'BEGIN { print w / 2 + 13.3, h / 2 - 7.6 }')
echo "expect $cx $cy"

# The portal alone: a rectangle about the disc, twice (the first call starts
# the portal and its backend).
x=$(printf '%.0f' "$cx") y=$(printf '%.0f' "$cy")
x=$((x - 100)) y=$((y - 100))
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
done < <(find "$HOME" -name '*.png' -not -path "$HOME/.*" 2>/dev/null)
echo "pictures $n"
exec 3>&-

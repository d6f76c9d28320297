#!/usr/bin/env bash
# Makes the README's pictures on a virtual X server: the control window, and the
# two measuring circles over a star field with a Moon-sized disc.
#   scripts/readme-shots.sh [PROGRAM]     (writes docs/control-window.png, docs/overlays.png)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/angulon}
[ -x "$program" ] || { echo "no program at $program (run scripts/run.sh or build first)" >&2; exit 1; }
for tool in Xvfb openbox xdotool import convert display; do
    command -v "$tool" >/dev/null || { echo "needs $tool (xvfb, openbox, xdotool, imagemagick)" >&2; exit 1; }
done
mkdir -p docs
work=$(mktemp -d)
. scripts/xvfb.sh
trap 'stop_started; rm -rf "$work"' EXIT
start_xvfb 1280x1024 || exit 1
pids+=("$XVFB_PID")

# A star field with a disc the size of the base circle (190 px) at the centre.
convert -size 1280x1024 xc:gray50 -seed 7 +noise Random -channel R -separate +channel -threshold 99.93% \
    -morphology Dilate Disk:1 -blur 0x0.6 \
    -fill '#c8c4b8' -draw 'circle 640,512 640,607' -fill '#a9a59a' -draw 'circle 610,490 610,510' \
    -draw 'circle 665,540 665,552' "$work/sky.png"
display -window root "$work/sky.png" || true # sets the background, then reports 1
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

"$program" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xwininfo -name Angulon >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
# The client area's place on the screen; the frame lies around it.
read -r x y < <(xwininfo -name Angulon | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
import -window root -crop "480x340+$((x - 10))+$((y - 30))" +repage docs/control-window.png

# The Measure tab shows both circles over the sky.
xdotool mousemove $((x + 100)) $((y + 14)) click 1
sleep 1
import -window root -resize 50% docs/overlays.png
echo "saved docs/control-window.png docs/overlays.png"

#!/usr/bin/env bash
# Makes the README's pictures from the built program on a virtual X server, over
# real planetarium screens from the test corpus (tests/data/screens, drawn by
# Stellarium): the control window's Measure page, both circles fitted to star
# pairs in Scorpius on a 30° chart with every star, line and name drawn, and the
# two fits (the measure circle on a star pair, the base circle on a gibbous
# Moon's limb) each beside the control window's fit strip, and the chart solved
# from its own stars.
#   scripts/readme-shots.sh [PROGRAM]
# writes docs/control-window.png, docs/overlays.png, docs/fit-disc.png,
# docs/fit-stars.png and docs/drag-ring.png (a circle dragged by its ring).
# The help page holds its own copies of drag-ring.png and fit-stars.png (as
# data: addresses, the page being one file): put them in again when they change.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/angulon}
[ -x "$program" ] || { echo "no program at $program (run scripts/run.sh or build first)" >&2; exit 1; }
for tool in Xvfb openbox xdotool xwininfo import convert display; do
    command -v "$tool" >/dev/null || { echo "needs $tool (xvfb, openbox, xdotool, x11-utils, imagemagick)" >&2; exit 1; }
done
mkdir -p docs
work=$(mktemp -d)
. scripts/xvfb.sh
trap 'stop_started; rm -rf "$work"' EXIT
start_xvfb 1920x1080 || exit 1
pids+=("$XVFB_PID")

# Each corpus picture is the part of a 1920 x 1080 screen it was cut from
# (crop_x, crop_y in its truth file); the rest of that screen was black sky.
screen_of() { # SCENE X Y OUT
    convert -size 1920x1080 xc:black "tests/data/screens/$1.png" -geometry "+$2+$3" -composite "$4"
}
screen_of scorpius-30 240 0 "$work/stars.png"
screen_of moon-gibbous-200 551 304 "$work/moon.png"
# Places on the screen, from the truth files: the base pair Dschubba-Alniyat
# (202 px, 5° 36′ 33.4″ apart), the measure pair Shaula and the star the
# planetarium names Mula (95 px), and the Moon (200 px). The circles start 190
# and 95 px wide in the middle of the screen.
bx=1201 by=337 sx=548 sy=858 mx=852 my=605
display -window root "$work/stars.png" || true # sets the background, then reports 1
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

"$program" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xwininfo -name Angulon >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1

# The client area's place on the screen (the frame lies around it); the control
# window moves aside when the Measure page opens.
place() {
    read -r x y w h < <(xwininfo -name Angulon |
        awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
}
# Clicks at a point of the client area.
click() {
    xdotool mousemove $((x + $1)) $((y + $2)) click 1
    sleep 0.3
}
# Grabs the screen, once the circles' blink and the new place are drawn.
grab() {
    sleep 1.5
    import -window root "$1"
}
# The control window's lower part: the size bars and the fit strip below them.
strip() {
    convert "$1" -crop "464x132+$((x - 2))+$((y + 226))" +repage "$2"
}
# A square of the screen around a circle beside the strip, on the sky's black.
beside() { # SCREEN CX CY SIZE STRIP OUT
    convert "$1" -crop "$4x$4+$(($2 - $4 / 2))+$(($3 - $4 / 2))" +repage \
        \( "$5" -bordercolor black -border 12 \) -background black -gravity center +append \
        -strip -colors 255 "$6"
}
# Moves the selected circle by DX, DY pixels with Alt+arrows.
shift_by() { # DX DY
    local dx=$1 dy=$2
    [ "$dx" -gt 0 ] && xdotool key --repeat "$dx" --delay 3 alt+Right
    [ "$dx" -lt 0 ] && xdotool key --repeat $((-dx)) --delay 3 alt+Left
    [ "$dy" -gt 0 ] && xdotool key --repeat "$dy" --delay 3 alt+Down
    [ "$dy" -lt 0 ] && xdotool key --repeat $((-dy)) --delay 3 alt+Up
    sleep 0.5
}
# Chooses the fit target in the strip's list: 0 "Disc edge", 1 "Star pair".
target() {
    click 264 310
    xdotool key Home
    [ "$1" -eq 1 ] && xdotool key Down
    xdotool key Return
    sleep 0.3
}

place
click 100 14 # the Measure tab
sleep 0.7
place
# The base pair's catalogue separation as the base angle.
click 108 78
xdotool key ctrl+a type 5
xdotool key Tab ctrl+a type 36
xdotool key Tab ctrl+a type 33.4
xdotool key Tab
sleep 0.3

# Stellarium's default projection, so that both are read on the sky.
click 88 369
xdotool key Home Down Return
sleep 0.3

# The base circle to the base pair, fitted to it.
click 290 66 # Select: Base
shift_by $((bx - 960)) $((by - 540))
target 1
xdotool key alt+f
sleep 1.5

# The measure circle to its pair, fitted to it.
click 362 66 # Select: Measure
shift_by $((sx - 960)) $((sy - 540))
target 1
xdotool key alt+f
grab "$work/pairs.png"
strip "$work/pairs.png" "$work/pairs-strip.png"
beside "$work/pairs.png" "$sx" "$sy" 180 "$work/pairs-strip.png" docs/fit-stars.png
convert "$work/pairs.png" -resize 50% -strip -colors 255 docs/overlays.png

# The chart solved from its own stars (solve-field takes a few seconds), and the
# control window with the solution.
click 70 417 # Solve chart
sleep 30
place # the Measure page grows with lines that need more room
grab "$work/solved.png"
convert "$work/solved.png" -crop "$((w + 20))x$((h + 40))+$((x - 10))+$((y - 30))" +repage -strip docs/control-window.png

# The Moon's screen, and the base circle from its pair to the Moon's limb.
display -window root "$work/moon.png" || true
click 290 66 # Select: Base
shift_by $((mx - bx)) $((my - by))
target 0
xdotool key alt+f
grab "$work/disc.png"
strip "$work/disc.png" "$work/disc-strip.png"
beside "$work/disc.png" "$mx" "$my" 260 "$work/disc-strip.png" docs/fit-disc.png

# Dragging a circle by its ring: the base circle taken on its left rim and
# moved down and right; the area before and after, the drag drawn as an arrow.
gx=$((mx - 100)) gy=$my ex=$((mx + 60)) ey=$((my + 70))
xdotool mousemove "$gx" "$gy" mousedown 1 mousemove $((gx + 40)) $((gy + 30)) mousemove "$ex" "$ey" mouseup 1
grab "$work/dragged.png"
area="420x400+$((mx - 170))+$((my - 150))"
ax=$((gx - mx + 170)) ay=$((gy - my + 150)) bx2=$((ex - mx + 170)) by2=$((ey - my + 150))
convert "$work/disc.png" -crop "$area" +repage -fill none -stroke white -strokewidth 2 \
    -draw "circle $ax,$ay $((ax + 6)),$ay" "$work/drag-before.png"
convert "$work/dragged.png" -crop "$area" +repage -fill none -stroke white -strokewidth 2 \
    -draw "line $ax,$ay $bx2,$by2" -fill white -draw "circle $bx2,$by2 $((bx2 + 4)),$by2" "$work/drag-after.png"
convert "$work/drag-before.png" "$work/drag-after.png" -background black -bordercolor black -border 6 +append \
    -strip -colors 255 docs/drag-ring.png
echo "saved docs/control-window.png docs/overlays.png docs/fit-disc.png docs/fit-stars.png docs/drag-ring.png"

#!/usr/bin/env bash
# Makes the README's pictures from the built program on a virtual X server: the
# control window's Measure page, the two measuring circles over a star field with
# a gibbous Moon, and the two fits (the base circle on the Moon's limb, the
# measure circle on a star pair) each beside the control window's fit strip.
#   scripts/readme-shots.sh [PROGRAM]
# writes docs/control-window.png, docs/overlays.png, docs/fit-disc.png and
# docs/fit-stars.png.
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

# The scene, on the root window beneath everything: a sparse star field, a gibbous
# Moon with dark seas a little larger than the base circle (190 px) and a few
# pixels off its centre, the middle of the screen, and a pair of stars about 100 px
# apart that the measure circle (95 px) is moved onto. The ground around both is kept clear.
mx=966 my=534 mr=98 # the Moon: centre and radius
sx=1262 sy=540      # the star pair's midpoint, 300 px right of the middle
at() { echo "$((mx + $1)),$((my + $2))"; } # a point of the Moon
lit='#dcd8cc' sea='#a29e93'
convert -size 1920x1080 xc:gray50 -seed 7 +noise Random -channel R -separate +channel -threshold 99.95% \
    -morphology Dilate Disk:1 \
    -fill black -draw "circle $mx,$my $mx,$((my + mr + 40))" -draw "circle $sx,$sy $sx,$((sy + 88))" \
    -fill "$lit" -draw "path 'M $(at 0 -$mr) A $mr,$mr 0 0,1 $(at 0 $mr) Z'" -draw "ellipse $mx,$my 44,$mr 0,360" \
    -fill "$sea" -draw "ellipse $(at -18 -44) 18,13 25,385" -draw "ellipse $(at 4 -56) 16,11 -10,350" \
    -draw "ellipse $(at 30 -30) 14,18 0,360" -draw "ellipse $(at 54 -6) 12,16 10,370" \
    -draw "ellipse $(at 16 6) 20,12 0,360" -draw "ellipse $(at -14 26) 14,22 30,390" \
    -draw "ellipse $(at -36 -11) 10,14 0,360" \
    -fill '#c4c0b4' -draw "circle $(at 60 59) $(at 60 66)" -draw "circle $(at 30 82) $(at 30 86)" \
    -fill '#f2eee4' -draw "circle $(at 4 74) $(at 4 78)" \
    -fill white -draw "circle $((sx - 49)),$((sy + 8)) $((sx - 49)),$((sy + 11))" \
    -draw "circle $((sx + 49)),$((sy - 9)) $((sx + 49)),$((sy - 6))" \
    -blur 0x0.8 "$work/sky.png"
display -window root "$work/sky.png" || true # sets the background, then reports 1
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
    read -r x y < <(xwininfo -name Angulon | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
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

place
click 100 14 # the Measure tab
sleep 0.7
place
# A base angle of 0° 31′ (the Moon's), so that the reading shows.
click 164 78
xdotool key ctrl+a type 31
xdotool key Tab
sleep 0.3

# The base circle (selected at start, "Disc edge" chosen) fitted to the Moon.
xdotool key alt+f
grab "$work/disc.png"
strip "$work/disc.png" "$work/disc-strip.png"
beside "$work/disc.png" "$mx" "$my" 260 "$work/disc-strip.png" docs/fit-disc.png

# The measure circle taken 300 px right to the star pair, then fitted to it.
click 362 66 # Select: Measure
xdotool key --repeat 300 --delay 3 alt+Right
sleep 0.5
click 264 310 # the list: "Star pair"
xdotool key Down Return
sleep 0.3
xdotool key alt+f
grab "$work/stars.png"
strip "$work/stars.png" "$work/stars-strip.png"
beside "$work/stars.png" "$sx" "$sy" 180 "$work/stars-strip.png" docs/fit-stars.png

# The whole control window, and the whole screen at half size.
convert "$work/stars.png" -crop "480x396+$((x - 10))+$((y - 30))" +repage -strip docs/control-window.png
convert "$work/stars.png" -resize 50% -strip -colors 255 docs/overlays.png
echo "saved docs/control-window.png docs/overlays.png docs/fit-disc.png docs/fit-stars.png"

#!/usr/bin/env bash
# Takes a screenshot of the control window as it starts, on a virtual X server.
#   scripts/screenshot.sh OUT.png [PROGRAM]
# PROGRAM defaults to build/angulon. Starts Xvfb (1920 × 1080) on a free
# display, with openbox when it is installed so that the window has a frame,
# runs the program, captures the whole screen into OUT.png and stops
# everything it started.
set -euo pipefail
out=${1:?usage: scripts/screenshot.sh OUT.png [PROGRAM]}
program=${2:-$(dirname "$0")/../build/angulon}
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }

. "$(dirname "$0")/xvfb.sh"
trap stop_started EXIT
start_xvfb 1920x1080 || exit 1
pids+=("$XVFB_PID")

if command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    sleep 0.5
fi

"$program" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xwininfo -name Angulon >/dev/null 2>&1 && break
    sleep 0.1
done
xwininfo -name Angulon >/dev/null 2>&1 || { echo "the control window did not appear" >&2; exit 1; }
sleep 1 # let it paint

if command -v import >/dev/null; then
    import -window root "$out"
else
    xwd -root -silent | convert xwd:- "$out"
fi
xwininfo -name Angulon | grep -E 'Absolute|Width|Height' | tr -s ' '
echo "saved $out"

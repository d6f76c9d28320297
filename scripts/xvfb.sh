# shellcheck shell=bash
# An X server of the caller's own, for the scripts that show windows. Source it,
# then start one:
#   . scripts/xvfb.sh
#   start_xvfb 1920x1080 || exit 1
# The server picks a free display itself and names it once it serves it
# (-displayfd), so that parallel runs never share one, as tests/xvfb.h does.
# Sets XVFB_PID and exports DISPLAY and QT_QPA_PLATFORM=xcb; the caller stops
# the server (kill "$XVFB_PID") when done.
start_xvfb() {
    local fifo display=
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    read -r -t 10 display <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$display" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        echo "could not start Xvfb" >&2
        return 1
    fi
    export DISPLAY=:$display QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
}

# shellcheck shell=bash
# An X server of the caller's own, for the scripts that show windows. Source it,
# then start one:
#   . scripts/xvfb.sh
#   trap stop_started EXIT
#   start_xvfb 1920x1080 || exit 1
#   pids+=("$XVFB_PID")
# The server picks a free display itself and names it once it serves it
# (-displayfd), so that parallel runs never share one, as tests/support/xvfb.h does.
# Sets XVFB_PID and exports DISPLAY and QT_QPA_PLATFORM=xcb. The caller stops
# the server when done: kill "$XVFB_PID", or stop_started for everything whose
# pid it added to pids.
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

# Stops the processes in pids, the last started first (the server last of all).
pids=()
stop_started() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}

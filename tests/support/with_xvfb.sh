#!/usr/bin/env bash
# Runs a test program on a real X display of its own: a fresh Xvfb server, the Qt xcb platform,
# and xdotool to act as the operator. The server is stopped when the program ends.
set -euo pipefail
for tool in Xvfb xdotool xdpyinfo flock; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
server=
trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi; rm -rf "$work"' EXIT

# Starts a server and waits until a client can open its display. Servers that start at the same
# moment choose their displays by trial, and a trial of one removes the socket file and the lock
# of a display that another has just taken: a client then fails to open it. So the tests start
# their servers one at a time, each until it answers; without resets, the first client's
# departure changes nothing for the next.
start_server() {
    local fifo=$work/displayfd tries
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" 2>"$work/xvfb.log" &
    server=$!
    display=
    read -r -t 20 display <"$fifo" || return 1
    for ((tries = 200; tries > 0; tries--)); do
        kill -0 "$server" 2>/dev/null || return 1
        DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

exec {start_lock}>"${TMPDIR:-/tmp}/tapmanager-xvfb.lock"
flock "$start_lock"
for attempt in 1 2 3; do
    start_server && break
    echo "with_xvfb: the X server (display :${display:-?}) could not be reached" >&2
    sed 's/^/with_xvfb: Xvfb: /' "$work/xvfb.log" >&2 || true
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
    [ "$attempt" -lt 3 ] || { echo "with_xvfb: no X server could be started" >&2; exit 1; }
done
exec {start_lock}>&-
# The display has no session bus: Qt would try one anyway, and libdbus leaks what it set up for it.
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:
"$@"

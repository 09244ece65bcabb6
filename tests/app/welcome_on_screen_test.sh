#!/bin/sh
# The welcome picture is on the screen, under a window manager, while the program waits for the
# network database: a data source whose server takes the connection and never answers holds the
# opening for as long as the test likes.
# Usage (on a display of its own, see with_xvfb.sh): welcome_on_screen_test.sh <tapmanager> <welcome.bmp>
set -eu
program=$1
picture=$2
for tool in openbox xprop xdotool import compare python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (tools/setup.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
wm_pid=
server_pid=
program_pid=
cleanup() {
    for p in $program_pid $server_pid $wm_pid; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
    tries=$1
    shift
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
wait_for 200 sh -c "xprop -root -notype _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    { echo "FAIL: the window manager did not start"; cat "$work/wm.log"; exit 1; }

# Takes one connection and holds it, saying so, until it is stopped.
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
c, _ = s.accept()
print("connected", flush=True)
while True:
    time.sleep(3600)
' >"$work/server" &
server_pid=$!
wait_for 200 test -s "$work/server" || { echo "FAIL: no server"; exit 1; }
port=$(head -n 1 "$work/server")

printf '[kyvslow]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%s\nDatabase=kyvctrl\n' \
    "$port" >"$work/odbc.ini"
printf '[Database]\nDatabase=kyvslow\n' >"$work/tapmanager.ini"
ODBCINI=$work/odbc.ini "$program" "$work/tapmanager.ini" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for 300 grep -q connected "$work/server" ||
    { echo "FAIL: the program never asked for the database"; cat "$work/program.log"; exit 1; }

window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program_pid" | head -n 1) ||
    { echo "FAIL: no welcome window"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
# The picture lies inside the window's one-pixel border.
same_as_picture() {
    import -window root -crop "471x471+$((X + 1))+$((Y + 1))" +repage "$work/shot.png"
    [ "$(compare -metric AE "$work/shot.png" "$picture" null: 2>&1)" = 0 ]
}
if ! wait_for 200 same_as_picture; then
    echo "FAIL: the welcome picture is not on the screen while the database opens" \
        "(window at $X,$Y; differing pixels: $(compare -metric AE "$work/shot.png" "$picture" null: 2>&1))"
    exit 1
fi
kill -0 "$program_pid" || { echo "FAIL: the program ended"; exit 1; }
echo "the welcome picture was on the screen while the database opened"

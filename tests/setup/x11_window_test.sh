#!/bin/sh
# The navigator on a real X display: a normal top-level window that no other window owns, so
# that task bars list it, and that Esc closes.
# Usage: x11_window_test.sh <setup program>, with the demo CD next to the program.
set -eu
setup=$1
for tool in Xvfb xdotool xprop xdpyinfo; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
# On an X display of its own.
if [ -z "${X11_WINDOW_TEST_ON_DISPLAY:-}" ]; then
    X11_WINDOW_TEST_ON_DISPLAY=1 exec "$(dirname "$0")/../support/with_xvfb.sh" sh "$0" "$@"
fi

work=$(mktemp -d)
navigator_pid=
cleanup() {
    [ -n "$navigator_pid" ] && kill "$navigator_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT


cd "$(dirname "$setup")"
QT_QPA_PLATFORM=xcb "$setup" >"$work/log" 2>&1 &
navigator_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$navigator_pid" | head -n 1) || {
    echo "FAIL: no navigator window"
    cat "$work/log"
    exit 1
}

properties=$(xprop -id "$window" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_STATE)
echo "$properties"
status=0
echo "$properties" | grep -q '^WM_TRANSIENT_FOR:  not found' ||
    { echo "FAIL: the window is transient for another window"; status=1; }
echo "$properties" | grep -q '^_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL$' ||
    { echo "FAIL: the window is not a normal top-level window"; status=1; }
if echo "$properties" | grep -q '_NET_WM_STATE_SKIP_TASKBAR'; then
    echo "FAIL: the window asks to be left out of the task bar"
    status=1
fi

xdotool windowfocus --sync "$window" key Escape
for _ in $(seq 100); do
    kill -0 "$navigator_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$navigator_pid" 2>/dev/null; then
    echo "FAIL: Esc did not close the navigator"
    status=1
else
    navigator_pid=
fi
exit $status

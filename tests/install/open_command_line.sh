#!/usr/bin/env bash
# Starts PREFIX/bin/tapmanager on INI under a virtual X display with a simulated control unit
# behind "COM1", opens the NRV-7/9 line from the Lines menu and prints the libvaxel9.so that the
# program has mapped then. Runs in the environment it is given.
# usage: open_command_line.sh PREFIX INI
set -euo pipefail
# On an X display of its own.
if [ -z "${OPEN_COMMAND_LINE_ON_DISPLAY:-}" ]; then
    OPEN_COMMAND_LINE_ON_DISPLAY=1 exec "$(dirname "${BASH_SOURCE[0]}")/../support/with_xvfb.sh" "$0" "$@"
fi
prefix=$1
ini=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT


"$prefix/bin/tapmanager-devicesim" >"$work/device.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/device.log" ] && break; sleep 0.1; done

VAXEL9_COM1=$(head -n 1 "$work/device.log") QT_QPA_PLATFORM=xcb "$prefix/bin/tapmanager" "$ini" \
    >"$work/tapmanager.log" 2>&1 &
program=$!
pids+=("$program")
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tap Manager$' | head -n 1) || {
    echo "no main window" >&2
    cat "$work/tapmanager.log" >&2
    exit 1
}
xdotool windowfocus --sync "$window" key alt+l Return
for _ in $(seq 100); do
    if grep -q 'libvaxel9\.so' "/proc/$program/maps"; then break; fi
    sleep 0.1
done
grep -o '/.*libvaxel9\.so' "/proc/$program/maps" | sort -u || {
    echo "no libvaxel9.so mapped" >&2
    cat "$work/tapmanager.log" >&2
    exit 1
}

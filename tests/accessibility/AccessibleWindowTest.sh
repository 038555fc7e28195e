#!/usr/bin/env bash
# The AT-SPI test (accessible_window.py) under a private X server and a private session bus, on
# which the accessibility bus is started as a desktop starts it. Skipped (77) where Xvfb, the
# session bus or pyatspi is missing; never reported as passed then.
# Usage: AccessibleWindowTest.sh PYTHON PROGRAM PACKAGE BENCH
set -u
python=$1 program=$2 package=$3 bench=$4
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb dbus-run-session; do
    command -v $tool >/dev/null || { echo "SKIPPED: no $tool"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "SKIPPED: no pyatspi"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIPPED: no at-spi2-core"; exit 77; }

xpid=
work=$(mktemp -d)
trap 'kill $xpid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/PrivateXServer.sh"
start_private_x_server "$work" ||
    { echo "SKIPPED: no private X server could be started"; [ "${failures:-0}" -eq 0 ] || exit 1; exit 77; }
display=$DISPLAY

export DISPLAY=$display QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# The accessibility bus and its registry come up on the private session bus when asked for, as
# on a desktop; accessibility is switched on there for pyatspi's side.
dbus-run-session -- bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
        string:IsEnabled variant:boolean:true >/dev/null 2>&1
    exec "$0" "$1" "$2" "$3" "$4"' "$python" "$here/accessible_window.py" "$program" "$package" "$bench"
status=$?
# The private server goes with the test (the trap), whatever the test said.
exit $status

# Sourced by the tests that drive the real window: a private X server of the test's own.
#
# start_private_x_server WORKDIR
# Starts Xvfb on the first free display from :150, exports DISPLAY and sets xpid for the
# caller's cleanup. Another test's server may take a number at the same moment: this server then
# ends at once and the next number is tried. A server names its display (in WORKDIR/display) only
# once it takes connections, so nothing talks to a display before it is there, nor to another
# test's server. Returns 1 when no server could be started.
start_private_x_server() {
    local work=$1 d
    xpid=
    for d in $(seq 150 250); do
        [ -e /tmp/.X11-unix/X$d ] && continue
        : >"$work/display"
        Xvfb :$d -displayfd 9 -screen 0 1280x900x24 -nolisten tcp 9>"$work/display" >/dev/null 2>&1 &
        xpid=$!
        for _ in $(seq 100); do
            [ -s "$work/display" ] && break
            kill -0 $xpid 2>/dev/null || break
            sleep 0.1
        done
        if [ -s "$work/display" ]; then
            export DISPLAY=:$d
            # Under AddressSanitizer: libxkbcommon-x11 copies X atom names, which have no
            # terminator, with strndup, and strict string checks count that as an overflow inside
            # the system library.
            [ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
            return 0
        fi
        kill $xpid 2>/dev/null
        xpid=
    done
    return 1
}

# await_window PID TRACE
# Waits until the program PID shows its window, its device list has been read (the stand-ins'
# TRACE is then still, as a person's eyes wait for the list) and the window has the focus. Sets
# win; calls the caller's fail when any of that does not come.
await_window() {
    local pid=$1 trace=$2 size=-1
    win=
    for _ in $(seq 100); do
        win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || fail "no window appeared"
    for _ in $(seq 600); do
        [ "$(grep -c '^canInitializeLibrary()' "$trace")" -ge 2 ] && break
        sleep 0.1
    done
    while [ "$(stat -c %s "$trace")" != "$size" ]; do
        size=$(stat -c %s "$trace")
        sleep 0.5
    done
    for _ in $(seq 50); do
        xdotool windowfocus --sync "$win" 2>/dev/null
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ] && break
        sleep 0.1
    done
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ] || fail "the window never took the focus"
}

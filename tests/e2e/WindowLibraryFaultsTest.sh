#!/usr/bin/env bash
# The real window under a private X server, driven with keys as a person would, with a flash
# library that crashes, aborts or hangs while it writes the first device (the bench's
# program_fault): the window lives on, that device fails with the cause named, no later device is
# programmed, every device is restarted, the run ends in "Failure!" and its report is saved. A
# hang is given up after the device timeout (VELMORA_DEVICE_TIMEOUT); a second signal during it
# says how long is left. A crash while the list is read costs that row its new firmware.
#
# Usage: WindowLibraryFaultsTest.sh PROGRAM PACKAGE BENCH
set -u
program=$1 package=$2 bench=$3
work=$(mktemp -d)
trap 'kill $xpid $apid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- trace"; tail -20 "$work/trace" 2>/dev/null; echo "--- output"; tail -20 "$work/out" 2>/dev/null; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/../support/PrivateXServer.sh"
start_private_x_server "$work" || fail "no private X server could be started"
apid=

# Starts the window on a fresh bench of short programming times, the first device with the
# given key, and waits until its list is read and it has the focus.
start() {
    sed -e 's/^program_ms=.*/program_ms=300/' -e "s/^\[Orbel USB HS\]\$/[Orbel USB HS]\n$1/" \
        "$bench" >"$work/bench.ini"
    : >"$work/trace"
    (cd "$package" && exec env QT_QPA_PLATFORM=xcb VELMORA_BENCH="$work/bench.ini" \
        VELMORA_TRACE="$work/trace" XDG_STATE_HOME="$work/state" VELMORA_DEVICE_TIMEOUT=3 \
        "$program") >"$work/out" 2>&1 &
    apid=$!
    await_window $apid "$work/trace"
}
key() { xdotool key --clearmodifiers "$1"; sleep 0.5; }
# Next, every device checked, Next, Start: the keyboard road.
start_run() { key Return; key ctrl+a; key Return; key alt+s; }
report_of() { ls "$work"/state/velmora-firmware-update/runs/*.json 2>/dev/null | sort | tail -n 1; }
wait_report() {
    for _ in $(seq 600); do [ -n "$(report_of)" ] && return 0; sleep 0.1; done
    fail "$1: no report"
}
check_run() { # name, words of the device's verdict, words for the next device
    local name=$1 verdict=$2 next=${3:-is not programmed because an earlier device failed} report
    report=$(report_of)
    grep -q '"outcome": "failure"' "$report" || fail "$name: the report's outcome is not failure"
    grep -q '"status_text": "Failure!"' "$report" || fail "$name: the status text is not Failure!"
    grep -qF "$verdict" "$report" || fail "$name: the report does not say \"$verdict\""
    grep -qF "serial 20417 $next" "$report" ||
        fail "$name: a later device was not left alone"
    [ "$(grep -c '^DoProgram' "$work/trace")" -eq 0 ] || fail "$name: a device was programmed"
    [ "$(grep -c '^cleanup_and_reset' "$work/trace")" -eq 10 ] || fail "$name: not every device restarted"
}

for fault in crash abort; do
    rm -rf "$work/state"
    start "program_fault=$fault"
    start_run
    wait_report "$fault"
    signal=SIGSEGV; [ $fault = abort ] && signal=SIGABRT
    check_run "$fault" "The flash library crashed ($signal) while programming Velmora Orbel USB HS, serial 10231."
    grep -qF "failed: the flash library crashed ($signal)" "$(report_of)" || fail "$fault: no verdict"
    sleep 1
    kill -0 $apid 2>/dev/null || fail "$fault: the window went down"
    [ -n "$(xdotool search --onlyvisible --pid $apid 2>/dev/null)" ] || fail "$fault: no window"
    # The window closes as always once the run is over.
    key Escape
    for _ in $(seq 100); do kill -0 $apid 2>/dev/null || break; sleep 0.1; done
    kill -0 $apid 2>/dev/null && fail "$fault: Esc did not end the program"
    wait $apid
    echo "ok: a $fault while a device is written"
done

# A hang: given up after the timeout. A signal during it stops the run after that device; the
# second says how long is left and what kill -9 would cost.
rm -rf "$work/state"
start "program_fault=hang"
start_run
# The signals are to come while the device is written: a slow machine (the sanitizers) may take
# a while to get there, and a signal before the run would only end the program.
for _ in $(seq 600); do grep -q '^printf("Erasing flash...")' "$work/trace" && break; sleep 0.1; done
grep -q '^printf("Erasing flash...")' "$work/trace" || fail "hang: the device's write did not begin"
sleep 0.5
kill -TERM $apid
sleep 0.5
kill -INT $apid
for _ in $(seq 200); do kill -0 $apid 2>/dev/null || break; sleep 0.1; done
kill -0 $apid 2>/dev/null && fail "hang: the program did not end after the run"
wait $apid
status=$?
[ $status -eq 0 ] || fail "hang: the window ended with status $status, not by closing"
wait_report hang
# Stopped by the signal: the later devices are left for that reason.
check_run hang "Programming Velmora Orbel USB HS, serial 10231 timed out: it sent nothing for 3 s and was given up, so the device's state is unknown." \
    "is not programmed: the run was stopped"
grep -qF "timed out: the device's state is unknown" "$(report_of)" || fail "hang: no verdict"
grep -qE "is still being written \(SIGINT again\)\..* It has sent nothing for [0-9]+ s; if it stays silent, it is given up as hung in [0-9]+ s\. kill -9 ends the program at once, but leaves the device's state unknown\." "$(report_of)" ||
    fail "hang: the second signal did not say how long is left"
echo "ok: a hang while a device is written"

# A crash while the list is read: the window shows, every row is listed, one line says why.
start "identify_fault=crash"
kill -0 $apid 2>/dev/null || fail "list: the window went down"
[ "$(grep -c 'was identified, the flash library crashed (SIGSEGV)' "$work/out")" -eq 1 ] ||
    fail "list: not one line about the crash"
# The other nine rows were identified, by a fresh host after the crash.
[ "$(grep -cE '^GetEan(Orbel)?\(' "$work/trace")" -eq 9 ] || fail "list: the other rows were not identified"
kill -TERM $apid
wait $apid
echo "ok: a crash while the list is read"
echo "1 passed, 0 failed"

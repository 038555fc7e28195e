#!/usr/bin/env bash
# The real window under a private X server, driven with keys as a person would, and a signal sent
# to it: during a run the device being written is finished, the next is not programmed, every
# checked device is restarted, the run's report says why and the window closes; outside a run the
# signal ends the program at once. Then a run killed with SIGKILL is reported at the next start.
#
# Usage: WindowSignalsTest.sh PROGRAM PACKAGE BENCH
set -u
program=$1 package=$2 bench=$3
work=$(mktemp -d)
trap 'kill $xpid $apid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- windows"; for w in $(xdotool search --onlyvisible --pid "${apid:-0}" 2>/dev/null); do xdotool getwindowname "$w"; done; echo "--- trace"; cat "$work/trace" 2>/dev/null | tail -20; echo "--- output"; cat "$work/out" 2>/dev/null | tail -20; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/../support/PrivateXServer.sh"
start_private_x_server "$work" || fail "no private X server could be started"
apid=

# Starts the window on a fresh bench whose devices take 1.5 s each; waits until it shows.
start() {
    sed 's/^program_ms=.*/program_ms=1500/' "$bench" >"$work/bench.ini"
    : >"$work/trace"
    (cd "$package" && exec env QT_QPA_PLATFORM=xcb VELMORA_BENCH="$work/bench.ini" \
        VELMORA_TRACE="$work/trace" XDG_STATE_HOME="$work/state" "$program") >"$work/out" 2>&1 &
    apid=$!
    await_window $apid "$work/trace"
}
key() { xdotool key --clearmodifiers "$1"; sleep 0.5; }
# Next, every device checked, Next, Start: the keyboard road.
start_run() { key Return; key ctrl+a; key Return; key alt+s; }
wait_trace() {
    for _ in $(seq 600); do grep -qE "$1" "$work/trace" && return 0; sleep 0.1; done
    fail "no trace line matching $1"
}
wait_exit() {
    for _ in $(seq 600); do kill -0 $apid 2>/dev/null || break; sleep 0.1; done
    kill -0 $apid 2>/dev/null && fail "the program did not end"
    wait $apid
}
report_of() { ls "$work"/state/velmora-firmware-update/runs/*.json 2>/dev/null | sort | tail -n 1; }

for signal in TERM HUP INT QUIT USR1; do
    rm -rf "$work/state"
    start
    start_run
    wait_trace '^SetFilenameOrbel'
    sleep 0.3 # inside the first device's programming call
    kill -$signal $apid
    sleep 0.2
    kill -TERM $apid # a second signal changes nothing but a line in the log
    wait_exit
    status=$?
    [ $status -eq 0 ] || fail "SIG$signal: the window ended with status $status, not by closing"
    [ "$(grep -c '^DoProgram' "$work/trace")" -eq 1 ] || fail "SIG$signal: not exactly one device programmed"
    grep -q '^DoProgramOrbel("qcany", 0) = 0' "$work/trace" || fail "SIG$signal: the first device was not finished"
    [ "$(grep -c '^cleanup_and_reset' "$work/trace")" -eq 10 ] || fail "SIG$signal: not every device restarted"
    report=$(report_of)
    [ -n "$report" ] || fail "SIG$signal: no report"
    grep -q '"outcome": "failure"' "$report" || fail "SIG$signal: the report's outcome is not failure"
    grep -q 'not programmed: the run was stopped' "$report" || fail "SIG$signal: the report does not say the run was stopped"
    grep -q "The run was asked to stop (SIG$signal)" "$report" || fail "SIG$signal: the log does not say which signal"
    grep -q 'is still being written (SIGTERM again)' "$report" || fail "SIG$signal: the second signal was not told"
    echo "ok: SIG$signal during a run"
done

# Outside a run a signal ends the program as it always has.
start
kill -TERM $apid
wait_exit
status=$?
[ $status -eq 143 ] || fail "SIGTERM outside a run: status $status"
echo "ok: SIGTERM outside a run"

# A run killed outright leaves its journal; the next start saves the run's report and says so.
rm -rf "$work/state"
start
start_run
wait_trace '^SetFilenameOrbel'
sleep 0.3
kill -KILL $apid
wait $apid 2>/dev/null
ls "$work"/state/velmora-firmware-update/journal-*.json >/dev/null 2>&1 || fail "no journal after SIGKILL"
start
for _ in $(seq 100); do [ -n "$(report_of)" ] && break; sleep 0.1; done
report=$(report_of)
[ -n "$report" ] || fail "no report of the killed run"
grep -q '"outcome": "interrupted"' "$report" || fail "the killed run's report is not interrupted"
ls "$work"/state/velmora-firmware-update/journal-*.json >/dev/null 2>&1 && fail "the journal was left"
# The message box that names the device is shown over the window.
for _ in $(seq 50); do
    xdotool search --onlyvisible --pid $apid 2>/dev/null | wc -l | grep -q '^[2-9]' && break
    sleep 0.1
done
[ "$(xdotool search --onlyvisible --pid $apid 2>/dev/null | wc -l)" -ge 2 ] || fail "no message box at the next start"
echo "ok: a killed run is reported at the next start"
kill -KILL $apid
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# The real window under a private X server, driven with keys as a person would: a run of three
# devices killed with SIGKILL while it writes the second is finished with one answer at the next
# start. "Update Them Again" (Enter) opens the device page with the two devices left undone
# checked; Next and Start program exactly those two, as the stand-ins' trace shows, and the run's
# report names the run it resumes. The start after that offers nothing.
#
# Usage: [SHOT=FILE] WindowResumeTest.sh PROGRAM PACKAGE BENCH (SHOT: a picture of the screen on failure)
set -u
program=$1 package=$2 bench=$3
work=$(mktemp -d)
trap 'kill $xpid $apid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -z "${SHOT:-}" ] || import -window root "$SHOT"; echo "--- windows"; for w in $(xdotool search --onlyvisible --pid "${apid:-0}" 2>/dev/null); do xdotool getwindowname "$w"; done; echo "--- trace"; tail -20 "$work/trace" 2>/dev/null; echo "--- output"; tail -20 "$work/out" 2>/dev/null; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/../support/PrivateXServer.sh"
start_private_x_server "$work" || fail "no private X server could be started"
apid=

# The bench's first three devices (10231, 20417, 30112), each taking 1.5 s to write.
awk '/^\[/ { n++ } n <= 3' "$bench" | sed 's/^program_ms=.*/program_ms=1500/' >"$work/bench.ini"
start() {
    : >"$work/trace"
    (cd "$package" && exec env QT_QPA_PLATFORM=xcb VELMORA_BENCH="$work/bench.ini" \
        VELMORA_TRACE="$work/trace" XDG_STATE_HOME="$work/state" "$program") >"$work/out" 2>&1 &
    apid=$!
    await_window $apid "$work/trace"
}
key() { xdotool key --clearmodifiers "$1"; sleep 0.5; }
windows() { xdotool search --onlyvisible --pid $apid 2>/dev/null | wc -l; }
runs=$work/state/velmora-firmware-update/runs

start
[ "$(windows)" -eq 1 ] || fail "a box at the first start"
# Next, every device checked, Next, Start.
key Return; key ctrl+a; key Return; key alt+s
for _ in $(seq 600); do [ "$(grep -c '^SetFilenameOrbel' "$work/trace")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c '^SetFilenameOrbel' "$work/trace")" -ge 2 ] || fail "the second device was never begun"
sleep 0.3 # inside the second device's programming call
kill -KILL $apid
wait $apid 2>/dev/null

start
for _ in $(seq 50); do [ "$(windows)" -ge 2 ] && break; sleep 0.1; done
[ "$(windows)" -ge 2 ] || fail "no message box at the next start"
interrupted=$(ls "$runs"/*.json | head -n 1)
for result in cut_off interrupted not_reached; do
    grep -q "\"result\": \"$result\"" "$interrupted" || fail "the cut-off run's report has no $result device"
done
: >"$work/trace"
# Without a window manager the box takes the focus only when given it, as a desktop gives it.
box=$(xdotool search --onlyvisible --pid $apid 2>/dev/null | grep -vx "$win" | head -n 1)
xdotool windowfocus --sync "$box" 2>/dev/null
key Return # Update Them Again
[ "$(windows)" -eq 1 ] || fail "the box did not close"
xdotool windowfocus --sync "$win" 2>/dev/null # and back to the window, as a desktop does
key Return # Next, on the device page
key alt+s  # Start
for _ in $(seq 300); do [ "$(ls "$runs"/*.json | wc -l)" -ge 2 ] && break; sleep 0.1; done
resumed=$(ls "$runs"/*.json | sort | tail -n 1)
[ "$resumed" != "$interrupted" ] || fail "the resumed run saved no report"
programmed=$(grep '^DoProgram' "$work/trace" | tr '\n' ' ')
[ "$programmed" = 'DoProgramOrbel("qcanyr", 1) = 0 DoProgramOrbel("qcanf", 2) = 0 ' ] ||
    fail "not exactly the devices left undone were programmed: $programmed"
grep -q "\"file\": \"$(basename "$interrupted")\"" "$resumed" || fail "the report does not name the run it resumes"
grep -q '"outcome": "success"' "$resumed" || fail "the resumed run did not succeed"
echo "ok: a run killed mid-write is finished with one answer"
kill -KILL $apid
wait $apid 2>/dev/null

# Nothing is cut off now: the next start offers nothing to resume. The resumed run programmed a
# PCIe card, so that start may say once that the shutdown is still needed; the one after it says
# nothing at all.
state=$work/state/velmora-firmware-update
start
sleep 1
ls "$state"/journal-*.json >/dev/null 2>&1 && fail "the resumed run left a journal"
if [ "$(windows)" -ne 1 ]; then
    grep -qs '"reminded": true' "$state"/power-cycle-*.pending ||
        fail "a box at the start after the resumed run that is not the power cycle's reminder"
fi
kill -KILL $apid
wait $apid 2>/dev/null
start
sleep 1
[ "$(windows)" -eq 1 ] || fail "a box at the second start after the resumed run"
echo "ok: nothing is offered after the resumed run"
kill -KILL $apid
echo "1 passed, 0 failed"

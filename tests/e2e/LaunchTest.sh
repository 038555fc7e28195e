#!/usr/bin/env bash
# The program's command line on the real binary, as a table: what it prints, where, and its exit
# code, without a display and under a private X server (Xvfb). --help and --version never need a
# display; any other option is a usage error (2); without a display one sentence and exit 1, never
# an abort; a package folder on the command line is where the program starts, as if started in it.
#
# Usage: LaunchTest.sh PROGRAM PACKAGE BENCH VERSION
set -u
program=$1 package=$2 bench=$3 version=$4
work=$(mktemp -d)
xpid= apid=
trap 'kill $xpid $apid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/stdout"; echo "--- stderr"; cat "$work/stderr"; failures=$((failures + 1)); }

# A folder that is no package (a home folder), a file, a folder whose name starts with a dash, and
# a link to itself.
mkdir -p "$work/home/Documents" "$work/-dash"
ln -s "$work/loop" "$work/loop"
cp -r "$package/." "$work/-dash/"
echo text >"$work/file.txt"
cp "$bench" "$work/bench.ini"

# Runs the program in a folder with an environment of its own; no display unless given.
run() { # run FOLDER ENV... -- ARGS...
    local folder=$1; shift
    local envs=()
    while [ "$1" != "--" ]; do envs+=("$1"); shift; done
    shift
    (cd "$folder" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        VELMORA_BENCH="$work/bench.ini" "${envs[@]}" timeout 20 "$program" "$@") \
        >"$work/stdout" 2>"$work/stderr" </dev/null
}

# row: CASE | ENV (space-separated VAR=VALUE, or -) | ARGS | EXIT | STREAM (stdout, stderr) | TEXT (grep -E)
# The streams other than STREAM stay empty.
while IFS='|' read -r name envs args code stream text; do
    name=$(echo $name) envs=$(echo $envs) code=$(echo $code) stream=$(echo $stream)
    text=$(echo "$text" | sed 's/^ *//;s/ *$//')
    [ -n "$name" ] || continue
    [ "$envs" = "-" ] && envs=
    eval "set -- $args"
    # shellcheck disable=SC2086
    run "$work/home" $envs -- "$@"
    status=$?
    other=stdout; [ "$stream" = stdout ] && other=stderr
    if [ $status -ne "$code" ]; then fail "$name: exit $status, not $code"; continue; fi
    if ! grep -qE -- "$text" "$work/$stream"; then fail "$name: $stream lacks $text"; continue; fi
    if [ -s "$work/$other" ]; then fail "$name: $other is not empty"; continue; fi
    # A refusal is one clear line (two with the pointer to --help), never a screenful.
    if [ "$stream" = stderr ] && [ "$(wc -l <"$work/stderr")" -gt 2 ]; then
        fail "$name: more than two lines on stderr"; continue
    fi
    echo "ok: $name"
done <<TABLE
help                  | -                    | --help                    | 0 | stdout | ^Usage: velmora-firmware-update \[PACKAGE_DIR\]
short help            | -                    | -h                        | 0 | stdout | ^Usage: velmora-firmware-update
help beside a folder  | -                    | '$package' --help         | 0 | stdout | ^Usage: velmora-firmware-update
help with a display   | DISPLAY=:1           | --help                    | 0 | stdout | --version
version               | -                    | --version                 | 0 | stdout | ^velmora-firmware-update $version\$
unknown option        | -                    | --bogus                   | 2 | stderr | unknown option --bogus
unknown short option  | -                    | -x                        | 2 | stderr | unknown option -x
unknown before help   | -                    | --bogus --help            | 2 | stderr | unknown option --bogus
option without value  | -                    | -platform                 | 2 | stderr | the option -platform needs a value
two folders           | -                    | '$package' '$work/home'   | 2 | stderr | only one package folder
missing folder        | -                    | '$work/missing'           | 2 | stderr | $work/missing does not exist
a file                | -                    | '$work/file.txt'          | 2 | stderr | $work/file.txt is not a folder
a link to itself      | -                    | '$work/loop'              | 2 | stderr | $work/loop cannot be looked at \(Too many levels of symbolic links\)
no display            | -                    |                           | 1 | stderr | ^velmora-firmware-update: there is no display
no display, a folder  | -                    | '$package'                | 1 | stderr | there is no display to show the window on
no X display for xcb  | QT_QPA_PLATFORM=xcb  |                           | 1 | stderr | there is no display
no Wayland for it     | DISPLAY=:1 QT_QPA_PLATFORM=wayland |             | 1 | stderr | there is no display
unreachable display   | DISPLAY=:249         |                           | 1 | stderr | ^velmora-firmware-update: no display could be opened
TABLE

# Under a private X server: the window shows, in the folder it was given or started in.
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "SKIPPED: no Xvfb or xdotool for the window's cases"
    [ $failures -eq 0 ] || exit 1
    exit 77
fi
. "$(dirname "${BASH_SOURCE[0]}")/../support/PrivateXServer.sh"
start_private_x_server "$work" ||
    { echo "SKIPPED: no private X server could be started"; [ "${failures:-0}" -eq 0 ] || exit 1; exit 77; }
display=$DISPLAY
export DISPLAY=$display

# Starts the window in FOLDER with ARGS; waits for it and for the list to be read, then closes it
# with Esc as a person would. The trace is left in $work/trace.
window() { # window CASE FOLDER ARGS...
    local name=$1 folder=$2; shift 2
    : >"$work/trace"
    (cd "$folder" && exec env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb \
        VELMORA_BENCH="$work/bench.ini" VELMORA_TRACE="$work/trace" \
        XDG_STATE_HOME="$work/state" "$program" "$@") >"$work/stdout" 2>"$work/stderr" &
    apid=$!
    local win=
    for _ in $(seq 100); do
        win=$(xdotool search --onlyvisible --pid $apid 2>/dev/null | head -n 1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { fail "$name: no window appeared"; kill $apid 2>/dev/null; return 1; }
    for _ in $(seq 300); do
        [ "$(grep -c '^canInitializeLibrary()' "$work/trace")" -ge 2 ] && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool key --clearmodifiers Escape
    for _ in $(seq 100); do kill -0 $apid 2>/dev/null || break; sleep 0.1; done
    wait $apid
    local status=$?
    apid=
    [ $status -eq 0 ] || { fail "$name: the window ended with $status, not by Esc"; return 1; }
}
# The sets of the demo package were found: the root Orbel set fits a demo device.
found_sets() { grep -qE '^matchIniOrbel\("orbelflash.ini", .*\) = 0' "$work/trace"; }

window "started in the package" "$package" && { found_sets && echo "ok: started in the package" || fail "started in the package: no set found"; }
window "package on the command line" "$work/home" "$package" && { found_sets && echo "ok: package on the command line" || fail "package on the command line: no set found"; }
window "folder after --" "$work/home" -- "$work/-dash" && { found_sets && echo "ok: folder after --" || fail "folder after --: no set found"; }
window "relative package folder" "$work" ./-dash && { found_sets && echo "ok: relative package folder" || fail "relative package folder: no set found"; }
window "no package" "$work/home" && { found_sets && fail "no package: a set was found in the home folder" || echo "ok: no package"; }
window "the toolkit's own option" "$work/home" -style fusion "$package" && { found_sets && echo "ok: the toolkit's own option" || fail "the toolkit's own option: no set found"; }

[ $failures -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"

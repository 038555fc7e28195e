#!/usr/bin/env bash
# A library planted in a firmware package folder is not loaded by the program started there.
# The package folder is the current folder of a run, and anyone may have made the package; a
# program that searched it for libraries would run the planter's code, as root where it runs as
# root. The folder gets a copy of the planted library under the name of every library the
# program needs (readelf's NEEDED) and of the three stand-ins; the program is started there
# with the loader's own account of its search (LD_DEBUG=libs). It must run as usual, leave no
# mark of the planted library, and its loader must never have looked in the folder.
# Usage: planted-library.sh PLANTED_LIBRARY DEMO_PACKAGE DEMO_BENCH CLI WINDOW
set -euo pipefail
planted=$(realpath "$1") demo_package=$(realpath "$2") demo_bench=$(realpath "$3")
cli=$(realpath "$4") window=$(realpath "$5")

work=$(mktemp -d /tmp/velmora-planted.XXXXXX)
window_pid=
cleanup() {
    if [ -n "$window_pid" ]; then kill -KILL "$window_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
pass() { echo "  ok: $*"; }
fail() { echo "  FAILED: $*"; failures=$((failures + 1)); }
check() { # check "what" command...
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# plant PACKAGE PROGRAM: the planted library under every name PROGRAM needs, and the stand-ins'.
plant() {
    local package=$1 program=$2 name names
    names=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    for name in $names libbusdrv32.so libtamo_flash.so liborbel_flash.so; do
        cp "$planted" "$package/$name"
    done
    echo "  planted in $package: $(echo $names | tr '\n' ' ')and the stand-ins"
    [ -n "$names" ]
}

# The loader's tries in the package folder, or anywhere relative to it: "trying file=PACKAGE/..."
# or "trying file=./...". Succeeds when there is one.
searched_package() { # searched_package LOG PACKAGE
    sed -n 's/.*trying file=//p' "$1" |
        awk -v package="$2/" 'index($0, package) == 1 || substr($0, 1, 1) != "/"' | grep .
}

# The loader's own account and the mark, of one program's start.
check_not_loaded() { # check_not_loaded NAME PACKAGE SCRATCH
    local name=$1 package=$2 scratch=$3
    check "$name: the loader searched libraries (LD_DEBUG works here)" \
        grep -q "search path=" "$scratch/stderr"
    if searched_package "$scratch/stderr" "$package" >"$scratch/searched"; then
        fail "$name: the loader looked for libraries in the package folder:"
        sed 's/^/    | /' "$scratch/searched" | head -20
    else
        pass "$name: the loader never looked for a library in the package folder"
    fi
    check "$name: the planted library left no mark" test ! -e "$scratch/mark"
    check "$name: the planted library said nothing" \
        bash -c '! grep -q "planted library" "$1"' _ "$scratch/stderr"
}

echo "-- $(basename "$cli") list, in a package with planted libraries"
s="$work/cli"
mkdir -p "$s"
cp -r "$demo_package" "$s/package"
cp "$demo_bench" "$s/bench.ini"
plant "$s/package" "$cli" || fail "the CLI needs no library (readelf)"
if (cd "$s/package" && env -i PATH=/usr/bin:/bin HOME="$s" VELMORA_BENCH="$s/bench.ini" \
    VELMORA_PLANTED_MARK="$s/mark" LD_DEBUG=libs "$cli" list --json) >"$s/stdout" 2>"$s/stderr"; then
    pass "it lists the devices"
    check "it lists the demo bench's devices" grep -q '"serial": "10231"' "$s/stdout"
else
    fail "it failed; its stderr ends:"
    grep -v '^ *[0-9]*:' "$s/stderr" | tail -20 | sed 's/^/    | /'
fi
check_not_loaded "$(basename "$cli")" "$s/package" "$s"

echo "-- $(basename "$window"), in a package with planted libraries"
s="$work/window"
mkdir -p "$s/runtime"
chmod 700 "$s/runtime"
cp -r "$demo_package" "$s/package"
cp "$demo_bench" "$s/bench.ini"
plant "$s/package" "$window" || fail "the window needs no library (readelf)"
(cd "$s/package" && exec env -i PATH=/usr/bin:/bin HOME="$s" XDG_RUNTIME_DIR="$s/runtime" \
    QT_QPA_PLATFORM=offscreen VELMORA_BENCH="$s/bench.ini" VELMORA_TRACE="$s/trace" \
    VELMORA_PLANTED_MARK="$s/mark" LD_DEBUG=libs "$window") >"$s/stdout" 2>"$s/stderr" &
window_pid=$!
waited=0
until grep -q '^canGetNumberOfChannels() = 0 count=[1-9]' "$s/trace" 2>/dev/null; do
    if ! kill -0 "$window_pid" 2>/dev/null || [ $waited -ge 300 ]; then break; fi
    sleep 0.1
    waited=$((waited + 1))
done
if kill -0 "$window_pid" 2>/dev/null; then
    check "it is up and has listed the bench's devices" \
        grep -q '^canGetNumberOfChannels() = 0 count=[1-9]' "$s/trace"
    maps=$(cat "/proc/$window_pid/maps")
    check "nothing of the package folder is mapped into it" \
        bash -c '! grep -qF "$1/" <<<"$2"' _ "$s/package" "$maps"
    kill -KILL "$window_pid"
    wait "$window_pid" 2>/dev/null || true
else
    wait "$window_pid" && status=0 || status=$?
    fail "it ended at once with status $status; its stderr ends:"
    grep -v '^ *[0-9]*:' "$s/stderr" | tail -20 | sed 's/^/    | /'
fi
window_pid=
check_not_loaded "$(basename "$window")" "$s/package" "$s"

if [ "$failures" -ne 0 ]; then
    echo "planted-library: $failures check(s) FAILED"
    exit 1
fi
echo "planted-library: all checks passed"

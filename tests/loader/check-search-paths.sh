#!/usr/bin/env bash
# No program or library we build has an empty or relative entry in its library search path
# (RUNPATH or RPATH): the loader reads an empty entry as the current folder, and a relative one
# from it, and the current folder is the firmware package, which anyone may have made. $ORIGIN
# (the binary's own folder) and absolute folders are fine.
# Usage: check-search-paths.sh LIST NAME...
#   LIST   the files of every executable and shared library target, one a line
#   NAME   a file name that must be among those checked (so that the list is not empty or stale)
set -euo pipefail
list=$1
shift

checked=0
failures=0
declare -A seen
while IFS= read -r file; do
    [ -n "$file" ] || continue
    if [ ! -e "$file" ]; then
        echo "  not built, not checked: $file"
        continue
    fi
    checked=$((checked + 1))
    seen[$(basename "$file")]=1
    if ! dynamic=$(readelf -d "$file" 2>&1); then
        echo "FAILED: readelf cannot read $file: $dynamic"
        failures=$((failures + 1))
        continue
    fi
    while IFS= read -r paths; do
        # "", "a:b::c" and a leading or trailing ":" hold empty entries.
        if [[ -z "$paths" || "$paths" == :* || "$paths" == *: || "$paths" == *::* ]]; then
            echo "FAILED: $file has an empty search path entry: [$paths]"
            failures=$((failures + 1))
            continue
        fi
        IFS=: read -r -a entries <<<"$paths"
        for entry in "${entries[@]}"; do
            case "$entry" in
            /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
            *)
                echo "FAILED: $file has a relative search path entry \"$entry\": [$paths]"
                failures=$((failures + 1))
                ;;
            esac
        done
    done < <(sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p' <<<"$dynamic")
done <"$list"

for name in "$@"; do
    if [ -z "${seen[$name]:-}" ]; then
        echo "FAILED: $name was not among the files checked"
        failures=$((failures + 1))
    fi
done
echo "$checked programs and libraries checked"
[ "$failures" -eq 0 ]

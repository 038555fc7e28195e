#!/usr/bin/env bash
# The fleet table's HTML page of the demo fleet, rendered in headless Chromium at 1280 and at
# 800 pixels wide: at either width the page needs no sideways scrolling, and at 1280 the whole
# table fits. Keeps both pictures in OUT (fleet.png is the README's, docs/images/fleet.png, when
# VELMORA_FLEET_PICTURE names it). Skips, saying why, where Chromium is missing or cannot start.
# Usage: FleetPageTest.sh CLI MAKE_FLEET_REPORTS OUT
set -euo pipefail
cli=$1 make_reports=$2 out=$3
skip=77

chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
    echo "SKIPPED: Chromium is not installed (scripts/install-deps chromium, or scripts/fleet-picture)"
    exit $skip
fi
work=$(mktemp -d /tmp/velmora-fleet-page.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
/usr/bin/python3 "$make_reports" "$work/reports"
status=0
# From the folder above the reports, so that the table names them as an operator's would.
(cd "$work" && "$cli" report merge --host-from-folder --format html --output fleet.html reports) ||
    status=$?
[ "$status" -eq 1 ] || { echo "FAILED: report merge exited $status, not 1 (a device failed)"; exit 1; }

# Root (CI) runs Chromium without its sandbox, which needs user namespaces it does not get there.
flags=(--headless --disable-gpu --hide-scrollbars --no-first-run --user-data-dir="$work/profile")
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
# The page measured by itself: a copy with a line of script that writes its sizes into the title.
cp "$work/fleet.html" "$work/measure.html"
echo '<script>document.title=[document.documentElement.scrollWidth,window.innerWidth,document.querySelector(".wrap").scrollWidth,document.querySelector(".wrap").clientWidth].join(" ")</script>' \
    >>"$work/measure.html"

failures=0
for width in 1280 800; do
    if ! sizes=$(timeout 120 "$chromium" "${flags[@]}" --window-size="$width,900" --dump-dom \
        "file://$work/measure.html" 2>"$work/chromium.err" | sed -n 's:.*<title>\([0-9 ]*\)</title>.*:\1:p'); then
        sizes=""
    fi
    if [ -z "$sizes" ]; then
        echo "SKIPPED: Chromium cannot run here: $(tail -n 3 "$work/chromium.err" | tr '\n' ' ')"
        exit $skip
    fi
    read -r page view table box <<<"$sizes"
    echo "at $width px: page $page of $view px, table $table in a box of $box px"
    if [ "$page" -gt "$view" ]; then
        echo "FAILED: at $width px the page is wider than the window"
        failures=$((failures + 1))
    fi
    if [ "$width" -eq 1280 ] && [ "$table" -gt "$box" ]; then
        echo "FAILED: at 1280 px the table does not fit"
        failures=$((failures + 1))
    fi
    picture="$out/fleet-$width.png"
    rm -f "$picture"
    timeout 120 "$chromium" "${flags[@]}" --window-size="$width,900" --screenshot="$picture" \
        "file://$work/fleet.html" >/dev/null 2>&1 || true
    if [ ! -s "$picture" ]; then
        echo "FAILED: no picture at $width px"
        failures=$((failures + 1))
    fi
done
cp "$out/fleet-1280.png" "$out/fleet.png" 2>/dev/null || true
if [ -n "${VELMORA_FLEET_PICTURE:-}" ] && [ "$failures" -eq 0 ]; then
    cp "$out/fleet.png" "$VELMORA_FLEET_PICTURE"
    echo "kept $VELMORA_FLEET_PICTURE"
fi
[ "$failures" -eq 0 ] || exit 1
echo "fleet page: reads at 1280 and 800 px; pictures in $out"

#!/usr/bin/env bash
# The bash completion of velmora-firmware-cli: commands, the options of each command (the ones
# that belong to --all only after it), and the attached devices' serial numbers where a serial
# number goes. bash-completion's _init_completion is stood in for by the plain reading of the
# COMP_ variables it makes, so that the test needs no bash-completion package.
# Usage: BashCompletionTest.sh CLI PACKAGE BENCH
set -uo pipefail
cli=$1 package=$2
export VELMORA_BENCH=$3
unset VELMORA_TRACE
here=$(cd "$(dirname "$0")" && pwd)
completion="$here/../../cli/velmora-firmware-cli.bash-completion"

_init_completion() {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
}
_filedir() { COMPREPLY=(FOLDERS); }
# shellcheck source=/dev/null
source "$completion"

# The program on PATH under its installed name.
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
ln -s "$cli" "$bin/velmora-firmware-cli"
export PATH="$bin:$PATH"
cd "$package" || exit 2

failures=0
# expect "LINE" "COMPLETIONS": the sorted completions of LINE, the cursor at its end.
expect() {
    local line=$1 expected=$2
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _velmora_firmware_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got == "$expected" ]]; then
        echo "ok: '$line'"
    else
        echo "FAILED: '$line': expected '$expected', got '$got'"
        failures=$((failures + 1))
    fi
}

expect "velmora-firmware-cli " "--help --package --version history list package report update"
expect "velmora-firmware-cli list --" "--help --json --package"
expect "velmora-firmware-cli update --" "--all --device-timeout --dry-run --exclude --help --json --package --resume --yes"
expect "velmora-firmware-cli update --resume --" "--device-timeout --dry-run --help --json --package --yes"
expect "velmora-firmware-cli update --all --" \
    "--allow-older --device-timeout --dry-run --exclude --help --json --package --reinstall --yes"
expect "velmora-firmware-cli update 10231 --" "--device-timeout --dry-run --exclude --help --json --package --yes"
# A serial number after --exclude names no device to update.
expect "velmora-firmware-cli update --exclude 10231 --" \
    "--all --device-timeout --dry-run --exclude --help --json --package --yes"
expect "velmora-firmware-cli update --all --exclude 102" "10231"
expect "velmora-firmware-cli update 52" "52001 52310"
expect "velmora-firmware-cli update --all --package " "FOLDERS"
expect "velmora-firmware-cli update --all --device-timeout " ""
expect "velmora-firmware-cli history --" "--help --json --limit --serial"
expect "velmora-firmware-cli history --serial 52" "52001 52310"
expect "velmora-firmware-cli history --limit " ""
expect "velmora-firmware-cli report " "merge"
expect "velmora-firmware-cli report merge --" "--format --help --host-from-folder --latest --output"
expect "velmora-firmware-cli report merge --format " "csv html json junit"
expect "velmora-firmware-cli report merge --format html " "FOLDERS"
expect "velmora-firmware-cli package " "seal verify"
expect "velmora-firmware-cli package seal . --" "--help --json --sign"
expect "velmora-firmware-cli package verify . --" "--help --json --keyring --require-sealed"
exit $((failures > 0))

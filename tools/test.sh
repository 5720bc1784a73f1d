#!/usr/bin/env bash
# Builds everything and runs every test under Wine, in an isolated prefix on a private display.
# Extra arguments go to ctest (for example: -R Registry).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

ql_build

ql_start_display
trap 'ql_stop_wineserver; ql_stop_display' EXIT
# A virtual desktop: its taskbar holds the notification area the tray tests need.
ql_prepare_prefix "$QL_BUILD/wine-test" desktop
ql_start_wineserver
export WINEPATH="$(ql_win_path "$QL_BUILD/bin")"
# Screenshots that tests ask for land here.
export QL_SHOT_DIR="${QL_SHOT_DIR:-$QL_BUILD/screenshots}"
mkdir -p "$QL_SHOT_DIR"

cd "$QL_BUILD"
ctest --output-on-failure --timeout 300 "$@"

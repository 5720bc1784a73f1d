#!/usr/bin/env bash
# Screenshots of the tray icon, its menus and their previews: runs the tray whole-program tests
# in a prefix with a virtual desktop, so that the taskbar, its notification area and menus are
# drawn. The PNGs land in $QL_BUILD/screenshots/tray-*.png. Extra arguments go to the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

ql_shots_start tray "$QL_BUILD/wine-tray-shots" desktop tray_system_tests

wine "$QL_BUILD/tests/tray_system_tests.exe" "$@" </dev/null || true
ls "$QL_SHOT_DIR"/tray-*.png

#!/usr/bin/env bash
# Screenshots of the pop-up window: an "[Info]" message, a text clip, a picture clip and an error
# next to the cursor, with each background style. They land in $QL_BUILD/screenshots/popup-*.png.
# The test program asks for each one with a request file; ql_shots_start's watcher turns it into a PNG.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

ql_shots_start popup "$QL_BUILD/wine-test" "" popup_system_tests

wine "$QL_BUILD/tests/popup_system_tests.exe" "$@" </dev/null
ls "$QL_SHOT_DIR"/popup-*.png

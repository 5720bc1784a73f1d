#!/usr/bin/env bash
# Screenshots of the options dialog in the running program: each page in its frame, with the
# taskbar button, in a prefix with a virtual desktop. The PNGs land in
# $QL_BUILD/screenshots/options-*.png. Extra arguments go to the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

ql_shots_start options "$QL_BUILD/wine-options-shots" desktop options_system_tests

wine "$QL_BUILD/tests/options_system_tests.exe" --gtest_filter='*TabEscEnterAndF1*' "$@" </dev/null || true
ls "$QL_SHOT_DIR"/options-*.png

#!/usr/bin/env bash
# Screenshots of the notes browser: runs the notes window tests (and, with --system, the notes
# whole-program tests) in a prefix with a virtual desktop, so that frames, captions and menus are
# drawn. The PNGs land in $QL_BUILD/screenshots/notes-*.png. Extra arguments go to the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

targets=(noteswindow_unit_tests)
if [[ "${1:-}" == "--system" ]]; then shift; targets=(notes_system_tests); fi

ql_shots_start notes "$QL_BUILD/wine-notes-shots" desktop "${targets[@]}"

for t in "${targets[@]}"; do
  wine "$QL_BUILD/tests/$t.exe" "$@" </dev/null || true
done
ls "$QL_SHOT_DIR"/notes-*.png

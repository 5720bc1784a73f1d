#!/usr/bin/env bash
# Screenshots of the folder's root view in the tests' own browser, in report and large icons, of
# the board view (text and picture previews, error panel, not running, paused, the Clipboard
# pop-up, the Riverurov board's start text), and of Wine's explorer showing the folder;
# they land in $QL_BUILD/screenshots/folder-*.png.
# The test program asks for each one with a request file; the loop below turns it into a PNG.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

"$QL_ROOT/tools/setup.sh"
if [[ ! -f "$QL_BUILD/CMakeCache.txt" ]]; then
  cmake -S "$QL_ROOT" -B "$QL_BUILD" -DCMAKE_TOOLCHAIN_FILE="$QL_ROOT/cmake/mingw-i686.cmake" >/dev/null
fi
cmake --build "$QL_BUILD" --target folder_unit_tests folder_system_tests board_view_tests -j "$(nproc)"

ql_start_display
watcher=""
trap '[[ -n "$watcher" ]] && kill "$watcher" 2>/dev/null; ql_stop_wineserver; ql_stop_display' EXIT
ql_prepare_prefix "$QL_BUILD/wine-test"
ql_start_wineserver
export WINEPATH="$(ql_win_path "$QL_BUILD/bin")"
export QL_SHOT_DIR="${QL_SHOT_DIR:-$QL_BUILD/screenshots}"
export QL_SHOT_WATCH=1
mkdir -p "$QL_SHOT_DIR"
rm -f "$QL_SHOT_DIR"/folder-*.request

(
  shopt -s nullglob
  while true; do
    for request in "$QL_SHOT_DIR"/folder-*.request; do
      out="${request%.request}.png"
      import -display "$DISPLAY" -window root "png:$out.part" && mv "$out.part" "$out"
      rm -f "$request"
    done
    sleep 0.1
  done
) &
watcher=$!

wine "$QL_BUILD/tests/folder_unit_tests.exe" --gtest_filter="${1:-ViewTest.*}" </dev/null
wine "$QL_BUILD/tests/board_view_tests.exe" \
  --gtest_filter="${3:-BoardTest.Rows*:BoardTest.Paused*:BoardTest.NotRunning*:BoardTest.RunWithout*:BoardTest.ClipboardPopup*:BoardProgramTest.RealQuillory*}" </dev/null
# Wine's explorer with the folder typed into its location box.
wine "$QL_BUILD/tests/folder_system_tests.exe" --gtest_filter="${2:-FolderInWineShell.Explorer*:FolderInWineShell.TheBrowserProgram*}" </dev/null
ls "$QL_SHOT_DIR"/folder-*.png

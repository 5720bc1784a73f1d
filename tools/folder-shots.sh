#!/usr/bin/env bash
# Screenshots of the folder's root view in the tests' own browser, in report and large icons, of
# the board view (text and picture previews, error panel, not running, paused, the Clipboard
# pop-up, the Riverurov board's start text; the text board active and inactive, its menu and its
# delete question; a clip dragged over another program, the three drag cursors, a drag image), and of Wine's
# explorer showing the folder;
# they land in $QL_BUILD/screenshots/folder-*.png.
# The test program asks for each one with a request file; ql_shots_start's watcher turns it into a PNG.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

ql_shots_start folder "$QL_BUILD/wine-test" "" folder_unit_tests folder_system_tests board_view_tests

wine "$QL_BUILD/tests/folder_unit_tests.exe" --gtest_filter="${1:-ViewTest.*}" </dev/null
wine "$QL_BUILD/tests/board_view_tests.exe" \
  --gtest_filter="${3:-BoardTest.Rows*:BoardTest.Paused*:BoardTest.NotRunning*:BoardTest.RunWithout*:BoardTest.ClipboardPopup*:BoardProgramTest.RealQuillory*:TextBoardTest.Typing*:TextBoardTest.MemoThatNever*:TextBoardTest.Delete*:TextBoardTest.MenuTheText*:BoardDragProgramTest.ClipDragged*:BoardDragTest.Cursors*:DropSourceDragTest.*}" </dev/null
# Wine's explorer with the folder typed into its location box.
wine "$QL_BUILD/tests/folder_system_tests.exe" --gtest_filter="${2:-FolderInWineShell.Explorer*:FolderInWineShell.TheBrowserProgram*}" </dev/null
ls "$QL_SHOT_DIR"/folder-*.png

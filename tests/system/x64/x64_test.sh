#!/usr/bin/env bash
# 64-bit Windows in one fresh 64-bit prefix with its own wineserver: the setup program installs
# the 64-bit folder beside the 32-bit program and registers it in both registry views; a 64-bit
# browser host and Wine's 64-bit explorer show the running 32-bit Quillory's clips, and a clip is
# dragged out of the 64-bit board into another program; -CLEARREG and
# the uninstaller clear both views; the 64-bit bridge works next to a 32-bit viewer.
set -uo pipefail
SETUP="$1" BIN="$2" TESTS="$3" CLIPWRITER="$4" WORK="$5"

export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX="$WORK/prefix"
unset WINEPATH
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what="$1"; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

watcher=""
cleanup() { [[ -n "$watcher" ]] && kill "$watcher" 2>/dev/null; wineserver -k </dev/null >/dev/null 2>&1; wineserver -w </dev/null >/dev/null 2>&1; }
trap cleanup EXIT

rm -rf "$WORK" && mkdir -p "$WORK"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

win() { timeout 180 wine "$@" </dev/null 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }
# regval KEY VALUE VIEW -> data (VIEW 32 or 64); "" for the default value
regval() {
  local opt=(/v "$2"); [[ -z "$2" ]] && opt=(/ve)
  win reg query "$1" "${opt[@]}" "/reg:$3" | awk -v v="${2:-(Default)}" '$1 == v { $1 = ""; $2 = ""; sub(/^  /, ""); print }'
}
regkey_exists() { win reg query "$1" "/reg:$2" >/dev/null; }
regkey_absent() { ! regkey_exists "$@"; }
wait_for() {  # seconds command...
  local limit=$(( $(date +%s) + $1 )); shift
  until "$@"; do (( $(date +%s) >= limit )) && return 1; sleep 0.3; done
}

CLSID='{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}'
ENGINE='HKLM\Software\Tallowmere team\Quillory\Properties\Engine'
SERVER="HKCR\\CLSID\\$CLSID\\InProcServer32"
JUNCTION="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\Namespace\\$CLSID"
APPROVED='HKLM\Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved'
INSTALL='C:\Program Files (x86)\Quillory'
PF="$WINEPREFIX/drive_c/Program Files (x86)/Quillory"
is_running() { [[ "$(regval "$ENGINE" IsRunning 32)" == "01" ]]; }
not_running() { ! is_running; }
both_views_clear() {
  local view
  for view in 32 64; do
    regkey_absent "HKCR\\CLSID\\$CLSID" $view || return 1
    regkey_absent "$JUNCTION" $view || return 1
  done
}

echo "== silent install on 64-bit Windows"
win "$(winepath -w "$SETUP")" /S; rc=$?
check "setup /S exits 0 (was $rc)" test "$rc" -eq 0
for f in Quillory.exe QLKeysMon.dll Riverurov.dll QuillFolder.dll Quillory.chm; do
  check "$f in Program Files (x86)" cmp -s "$BIN/$f" "$PF/$f"
done
for f in QuillFolder.dll Riverurov.dll; do check "x64\\$f installed" cmp -s "$BIN/x64/$f" "$PF/x64/$f"; done
check "MainBinDir in the 32-bit view" test "$(regval "$ENGINE" MainBinDir 32)" = "$INSTALL"
check "the settings stay out of the 64-bit view" regkey_absent "$ENGINE" 64
check "32-bit view: the 32-bit server" test "$(regval "$SERVER" "" 32)" = "$INSTALL\\QuillFolder.dll"
check "64-bit view: the 64-bit server" test "$(regval "$SERVER" "" 64)" = "$INSTALL\\x64\\QuillFolder.dll"
for view in 32 64; do
  check "$view-bit view: the folder's name" test "$(regval "HKCR\\CLSID\\$CLSID" "" $view)" = "Clipboard Vorn"
  check "$view-bit view: the junction" regkey_exists "$JUNCTION" $view
  check "$view-bit view: approved" test "$(regval "$APPROVED" "$CLSID" $view)" = "Clipboard Vorn"
done

echo "== the 32-bit Quillory runs; 64-bit browsers show its clips"
(wine "$INSTALL\\Quillory.exe" </dev/null >/dev/null 2>&1 &)
check "Quillory runs" wait_for 30 is_running
CLIP="copied for the 64-bit folder"
sleep 1
check "a copy is taken" win "$(winepath -w "$CLIPWRITER")" "$CLIP"
QL_X64_INSTALL_DIR="$INSTALL" QL_X64_EXPECT_CLIP="$CLIP" win "$(winepath -w "$TESTS/x64/x64_folder_tests.exe")" --gtest_filter='*Lists*'; rc=$?
check "a 64-bit browser host binds the folder and lists the clip (exit $rc)" test "$rc" -eq 0

# The screenshot the explorer test asks for (a request file) is taken here.
watcher=""
if [[ -n "${QL_SHOT_DIR:-}" && -n "${DISPLAY:-}" ]]; then
  mkdir -p "$QL_SHOT_DIR" && rm -f "$QL_SHOT_DIR"/x64-*.request
  (
    shopt -s nullglob
    while true; do
      for request in "$QL_SHOT_DIR"/x64-*.request; do
        import -display "$DISPLAY" -window root "png:${request%.request}.png.part" && mv "${request%.request}.png.part" "${request%.request}.png"
        rm -f "$request"
      done
      sleep 0.1
    done
  ) &
  watcher=$!
fi
if [[ -n "$watcher" ]]; then export QL_SHOT_WATCH=1; else unset QL_SHOT_WATCH; fi
QL_X64_EXPECT_CLIP="$CLIP" win "$(winepath -w "$TESTS/x64/x64_folder_tests.exe")" --gtest_filter='*Dragged*'; rc=$?
check "a clip dragged with the mouse out of the 64-bit board into another program (exit $rc)" test "$rc" -eq 0
QL_X64_INSTALL_DIR="$INSTALL" win "$(winepath -w "$TESTS/x64/x64_folder_tests.exe")" --gtest_filter='*Explorer*'; rc=$?
check "Wine's 64-bit explorer loads the 64-bit folder and shows it (exit $rc)" test "$rc" -eq 0
[[ -n "$watcher" ]] && kill "$watcher" 2>/dev/null
unset QL_SHOT_WATCH

echo "== install over the running instance"
win "$(winepath -w "$SETUP")" /S; rc=$?
check "second setup /S exits 0 (was $rc)" test "$rc" -eq 0
check "the running instance was unloaded" not_running
for f in QuillFolder.dll Riverurov.dll; do check "x64\\$f still byte for byte" cmp -s "$BIN/x64/$f" "$PF/x64/$f"; done
check "64-bit server still registered" test "$(regval "$SERVER" "" 64)" = "$INSTALL\\x64\\QuillFolder.dll"

echo "== -CLEARREG and -INITREG act on both views"
win "$INSTALL\\Quillory.exe" -CLEARREG
check "no class, no junction in either view after -CLEARREG" both_views_clear
win "$INSTALL\\Quillory.exe" -INITREG; rc=$?
check "-INITREG exits 0 (was $rc)" test "$rc" -eq 0
check "64-bit server registered again" test "$(regval "$SERVER" "" 64)" = "$INSTALL\\x64\\QuillFolder.dll"

echo "== silent uninstall"
win "$INSTALL\\uninstall.exe" /S
check "uninstaller finished" wait_for 60 test ! -e "$PF/uninstall.exe"
sleep 2
check "Quillory is gone" not_running
check "x64 files removed" test ! -e "$PF/x64"
check "no class, no junction in either view" both_views_clear
for view in 32 64; do
  check "$view-bit view: approval removed" test -z "$(regval "$APPROVED" "$CLSID" $view)"
done

echo "== the 32-bit program's registration routines on 64-bit Windows"
out=$(WINEPATH="$(winepath -w "$BIN")" win "$(winepath -w "$TESTS/shell_unit_tests.exe")" --gtest_filter='ShellViewsTest.*'); rc=$?
echo "$out" | grep -E '^\[ +(OK|FAILED|SKIPPED) +\]|Failure|Expected|Which is|Value of'
check "both views through registration, junction moves and clearing (exit $rc)" test "$rc" -eq 0
check "... run, not skipped as on 32-bit Windows" grep -q '^\[       OK \] ShellViewsTest' <<<"$out"

echo "== the 64-bit bridge next to a 32-bit viewer"
WINEPATH="$(winepath -w "$BIN/x64")" win "$(winepath -w "$TESTS/x64/x64_riverurov_tests.exe")"; rc=$?
check "64-bit Riverurov tests (exit $rc)" test "$rc" -eq 0

echo "failures: $failures"
exit $((failures > 0))

#!/usr/bin/env bash
# The setup program in a fresh 32-bit prefix of its own: a silent install writes the files and the
# registration, Quillory runs from there, a second install replaces a running instance, and the
# uninstaller leaves nothing of ours but the user's records in ClipsLib. Also an install folder with blanks.
set -uo pipefail
SETUP="$1" BIN="$2" CLIPWRITER="$3" WORK="$4" PAGER="${5:-}"

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$WORK/prefix"
unset WINEPATH
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what="$1"; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

cleanup() { wineserver -k </dev/null >/dev/null 2>&1; wineserver -w </dev/null >/dev/null 2>&1; }
trap cleanup EXIT

rm -rf "$WORK" && mkdir -p "$WORK"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

win() { timeout 120 wine "$@" </dev/null 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }
regval() {  # key value -> data
  win reg query "$1" /v "$2" | awk -v v="$2" '$1 == v { $1 = ""; $2 = ""; sub(/^  /, ""); print }'
}
regkey_exists() { win reg query "$1" >/dev/null; }
export_ours() {  # every line of HKLM\Software that names us
  rm -f "$WORK/export.reg"
  win reg export 'HKLM\Software' 'Z:'"${WORK//\//\\}"'\export.reg' >/dev/null
  iconv -f UTF-16LE -t UTF-8 "$WORK/export.reg" 2>/dev/null | tr -d '\r' |
    grep -iE 'quillory|tallowmere|6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62|\.qlsi|QuillClipsLib|Clipboard Vorn'
}
wait_for() {  # seconds command...
  local limit=$(( $(date +%s) + $1 )); shift
  until "$@"; do (( $(date +%s) >= limit )) && return 1; sleep 0.3; done
}
is_running() { [[ "$(regval 'HKLM\Software\Tallowmere team\Quillory\Properties\Engine' IsRunning)" == "01" ]]; }
not_running() { ! is_running; }

PF="$WINEPREFIX/drive_c/Program Files/Quillory"
files=(Quillory.exe QLKeysMon.dll Riverurov.dll QuillFolder.dll Quillory.chm ClipsLib.ico TheClip.ico)

echo "== silent install"
check "nothing of ours before" test -z "$(export_ours)"
win "$(winepath -w "$SETUP")" /S; rc=$?
check "setup /S exits 0 (was $rc)" test "$rc" -eq 0
for f in "${files[@]}"; do check "$f installed byte for byte" cmp -s "$BIN/$f" "$PF/$f"; done
check "uninstaller written" test -f "$PF/uninstall.exe"
ENGINE='HKLM\Software\Tallowmere team\Quillory\Properties\Engine'
check "MainBinDir is the install folder" test "$(regval "$ENGINE" MainBinDir)" = 'C:\Program Files\Quillory'
# Booleans are one byte of REG_NONE.
check "Installed = 1" test "$(regval "$ENGINE" Installed)" = "01"
check "FirstUse = 1" test "$(regval "$ENGINE" FirstUse)" = "01"
check "folder class registered" regkey_exists 'HKCR\CLSID\{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}'
check "records file type registered" regkey_exists 'HKCR\.QuillClipsLib'
UN='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory'
check "uninstall entry names Quillory" test "$(regval "$UN" DisplayName)" = "Quillory"
check "uninstall entry publisher" test "$(regval "$UN" Publisher)" = "Tallowmere team"
check "uninstall entry quiet command" test "$(regval "$UN" QuietUninstallString)" = '"C:\Program Files\Quillory\uninstall.exe" /S'
check "uninstall entry location" test "$(regval "$UN" InstallLocation)" = 'C:\Program Files\Quillory'
for v in DisplayVersion DisplayIcon UninstallString EstimatedSize NoModify NoRepair; do
  check "uninstall entry has $v" test -n "$(regval "$UN" $v)"
done
MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillory"
for l in "Quillory.lnk" "Quillory help.lnk" "Uninstall Quillory.lnk"; do check "start menu: $l" test -f "$MENU/$l"; done

echo "== running from the install folder"
# The help window's caption, from the help project's window types.
help_shown() { xwininfo -root -tree 2>/dev/null | grep -q '"Quillory Help"'; }
help_gone() { ! help_shown; }
(wine 'C:\Program Files\Quillory\Quillory.exe' </dev/null >/dev/null 2>&1 &)
check "Quillory runs" wait_for 30 is_running
if [[ -n "${DISPLAY:-}" ]]; then
  check "the first start after installing opens the help" wait_for 30 help_shown
  win 'C:\Program Files\Quillory\Quillory.exe' -UNLOAD
  check "unloading closes the help" wait_for 20 help_gone
  check "unloaded" wait_for 20 not_running
  (wine 'C:\Program Files\Quillory\Quillory.exe' </dev/null >/dev/null 2>&1 &)
  check "Quillory runs again" wait_for 30 is_running
  # The help would open right after the main window: give it that moment.
  sleep 2
  check "the next start opens no help" help_gone
fi
sleep 1
check "a copy is taken" win "$(winepath -w "$CLIPWRITER")" "copied before uninstalling"
sleep 1
mkdir -p "$PF/ClipsLib"
printf '#0 begin\r\nmy own record\r\n#0 end\r\n' > "$PF/ClipsLib/Mine.QuillClipsLib"
cp "$PF/ClipsLib/Mine.QuillClipsLib" "$WORK/mine.copy"

echo "== install over the running instance"
win "$(winepath -w "$SETUP")" /S; rc=$?
check "second setup /S exits 0 (was $rc)" test "$rc" -eq 0
check "the running instance was unloaded" not_running
for f in "${files[@]}"; do check "$f still byte for byte" cmp -s "$BIN/$f" "$PF/$f"; done
check "its stack was saved at the unload" compgen -G "$PF/ClipsStack/*.TheClip" >/dev/null
(wine 'C:\Program Files\Quillory\Quillory.exe' </dev/null >/dev/null 2>&1 &)
check "Quillory runs again" wait_for 30 is_running
sleep 1

echo "== silent uninstall"
win "$(winepath -w "$PF/uninstall.exe")" /S
# The uninstaller copies itself away and finishes about two seconds after returning.
check "uninstaller finished" wait_for 60 test ! -e "$PF/uninstall.exe"
sleep 2
check "Quillory is gone" not_running
left=$(cd "$PF" 2>/dev/null && find . -type f ! -path './ClipsLib/*' | sort)
check "only ClipsLib left (left: ${left//$'\n'/ })" test -z "$left"
check "the user's records kept byte for byte" cmp -s "$WORK/mine.copy" "$PF/ClipsLib/Mine.QuillClipsLib"
check "start menu folder removed" test ! -e "$MENU"
ours=$(export_ours)
check "nothing of ours in the registry (left: ${ours//$'\n'/ | })" test -z "$ours"

echo "== a folder with blanks"
# /D= takes the rest of the line unquoted: through cmd, the path of the setup program without blanks.
win cmd /c "$(winepath -w "$SETUP") /S /D=C:\\Quill Test Dir"; rc=$?
check "setup /D= exits 0 (was $rc)" test "$rc" -eq 0
check "installed into the chosen folder" test -f "$WINEPREFIX/drive_c/Quill Test Dir/Quillory.exe"
check "MainBinDir names it" test "$(regval "$ENGINE" MainBinDir)" = 'C:\Quill Test Dir'
win "$(winepath -w "$WINEPREFIX/drive_c/Quill Test Dir/uninstall.exe")" /S
check "its uninstaller removed it" wait_for 60 test ! -e "$WINEPREFIX/drive_c/Quill Test Dir"
sleep 2
ours=$(export_ours)
check "nothing of ours in the registry after the second uninstall" test -z "$ours"

echo "== the setup program's pages, for a look"
if [[ -n "${QL_SHOT_DIR:-}" && -n "${DISPLAY:-}" && -n "$PAGER" ]]; then
  pager() { win "$(winepath -w "$PAGER")" "Quillory Setup" "$@"; }
  shot() {
    import -display "$DISPLAY" -window root "$QL_SHOT_DIR/installer-$1.png" 2>/dev/null
    check "screenshot of the $1 page" test -s "$QL_SHOT_DIR/installer-$1.png"
  }
  (timeout 120 wine "$(winepath -w "$SETUP")" </dev/null >/dev/null 2>&1 &)
  check "the welcome page shows" pager wait-text "&Next >"
  shot welcome
  check "Next leads to the folder page" pager next
  check "the folder page offers Install" pager wait-text "&Install"
  shot directory
  check "Install leads on" pager next
  shot instfiles
  check "the finish page follows" pager wait-child "Start Quillory now"
  shot finish
  wineserver -k </dev/null >/dev/null 2>&1
fi

echo "failures: $failures"
exit $((failures > 0))

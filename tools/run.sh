#!/usr/bin/env bash
# Builds Quillory, installs it into a Wine prefix and starts it.
#   tools/run.sh          start (on $DISPLAY when set, else on a private display with a Wine desktop)
#   tools/run.sh --stop   end the program, its wineserver and the private display
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

RUN_DIR="$QL_BUILD/run"
PREFIX="$QL_BUILD/wine-run"
mkdir -p "$RUN_DIR"

stop_all() {
  export WINEPREFIX="$PREFIX"
  ql_stop_wineserver
  if [[ -f "$RUN_DIR/xvfb.pid" ]]; then
    kill "$(cat "$RUN_DIR/xvfb.pid")" 2>/dev/null || true
    rm -f "$RUN_DIR/xvfb.pid" "$RUN_DIR/display"
  fi
}

if [[ "${1:-}" == "--stop" ]]; then
  stop_all
  echo "Quillory stopped."
  exit 0
fi

ql_build

stop_all
if [[ -z "${DISPLAY:-}" ]]; then
  ql_start_display
  echo "$QL_XVFB_PID" > "$RUN_DIR/xvfb.pid"
  echo "$DISPLAY" > "$RUN_DIR/display"
  ql_prepare_prefix "$PREFIX" desktop
else
  ql_prepare_prefix "$PREFIX"
fi
ql_start_wineserver

INSTALL_DIR="$WINEPREFIX/drive_c/Program Files/Quillory"
mkdir -p "$INSTALL_DIR"
cp -u "$QL_BUILD"/bin/*.exe "$QL_BUILD"/bin/*.dll "$QL_BUILD"/bin/*.ico "$INSTALL_DIR/"
shopt -s nullglob
for extra in "$QL_BUILD"/bin/*.chm; do cp -u "$extra" "$INSTALL_DIR/"; done

cd "$INSTALL_DIR"
# Fully detached: nothing of ours may keep the caller's stdout open.
(exec setsid wine "C:\\Program Files\\Quillory\\Quillory.exe") </dev/null >"$RUN_DIR/quillory.log" 2>&1 &
disown

echo "Quillory is running under Wine (prefix $WINEPREFIX) on DISPLAY=$DISPLAY."
echo "  Look at it:   tools/screenshot.sh shot.png   (then open shot.png)"
echo "  Stop it:      tools/run.sh --stop"

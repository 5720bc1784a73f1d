#!/usr/bin/env bash
# Screenshots of the tray icon, its menus and their previews: runs the tray whole-program tests
# in a prefix with a virtual desktop, so that the taskbar, its notification area and menus are
# drawn. The PNGs land in $QL_BUILD/screenshots/tray-*.png. Extra arguments go to the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

targets=(tray_system_tests)

"$QL_ROOT/tools/setup.sh"
if [[ ! -f "$QL_BUILD/CMakeCache.txt" ]]; then
  cmake -S "$QL_ROOT" -B "$QL_BUILD" -DCMAKE_TOOLCHAIN_FILE="$QL_ROOT/cmake/mingw-i686.cmake" >/dev/null
fi
cmake --build "$QL_BUILD" --target "${targets[@]}" -j 2

ql_start_display
watcher=""
trap '[[ -n "$watcher" ]] && kill "$watcher" 2>/dev/null; ql_stop_wineserver; ql_stop_display' EXIT
ql_prepare_prefix "$QL_BUILD/wine-tray-shots" desktop
ql_start_wineserver
export WINEPATH="$(ql_win_path "$QL_BUILD/bin")"
export QL_SHOT_DIR="${QL_SHOT_DIR:-$QL_BUILD/screenshots}"
export QL_SHOT_WATCH=1
mkdir -p "$QL_SHOT_DIR"
rm -f "$QL_SHOT_DIR"/tray-*.request

(
  shopt -s nullglob
  while true; do
    for request in "$QL_SHOT_DIR"/tray-*.request; do
      out="${request%.request}.png"
      import -display "$DISPLAY" -window root "png:$out.part" && mv "$out.part" "$out"
      rm -f "$request"
    done
    sleep 0.1
  done
) &
watcher=$!

for t in "${targets[@]}"; do
  wine "$QL_BUILD/tests/$t.exe" "$@" </dev/null || true
done
ls "$QL_SHOT_DIR"/tray-*.png

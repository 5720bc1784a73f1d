# Sourced by the other scripts: a private X display, a pure 32-bit Wine prefix and one persistent
# wineserver for it (a wineserver started implicitly inherits our stdio and makes every run linger).

QL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QL_BUILD="${QL_BUILD:-$QL_ROOT/BUILD}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts. No winemenubuilder: every start of the program announces its
# file types, and Wine would answer each with a rebuild of the host's menus and associations.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"

ql_win_path() {  # host path -> Z:\... path
  local p="$1"
  echo "Z:${p//\//\\}"
}

ql_start_display() {
  local n
  for n in $(seq 90 140); do
    if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
      QL_XVFB_PID=$!
      local i
      for i in $(seq 1 100); do
        [[ -e /tmp/.X11-unix/X$n ]] && break
        sleep 0.05
      done
      # Two runs starting at once may both pick this number: the lock names the server that won.
      # Sharing a display would let the two prefixes' clipboards overwrite each other.
      if [[ -e /tmp/.X11-unix/X$n ]] && kill -0 "$QL_XVFB_PID" 2>/dev/null &&
         [[ "$(tr -d ' \n' < "/tmp/.X$n-lock" 2>/dev/null)" == "$QL_XVFB_PID" ]]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill "$QL_XVFB_PID" 2>/dev/null || true
    fi
  done
  echo "no free X display" >&2
  return 1
}

ql_stop_display() {
  if [[ -n "${QL_XVFB_PID:-}" ]]; then
    kill "$QL_XVFB_PID" 2>/dev/null || true
    wait "$QL_XVFB_PID" 2>/dev/null || true
    QL_XVFB_PID=""
  fi
}

ql_start_wineserver() {
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

ql_stop_wineserver() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
}

# ql_prepare_prefix DIR [virtual-desktop]
ql_prepare_prefix() {
  export WINEPREFIX="$1"
  local desktop="${2:-}"
  if [[ ! -f "$WINEPREFIX/.ql-ready" ]]; then
    echo "wine: preparing prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1 || true
    # Caption glyphs (Marlett) and the usual UI fonts.
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    touch "$WINEPREFIX/.ql-ready"
  fi
  if [[ ! -f "$WINEPREFIX/.ql-no-crash-dialog" ]]; then
    # A crashing test program ends with its backtrace on the console instead of waiting behind the
    # debugger's dialog until its time-out, a window that would then trouble the tests after it.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
    ql_stop_wineserver
    touch "$WINEPREFIX/.ql-no-crash-dialog"
  fi
  if [[ -n "$desktop" ]]; then
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f </dev/null >/dev/null 2>&1
    ql_stop_wineserver
  fi
}

ql_build() {
  "$QL_ROOT/tools/setup.sh"
  if [[ ! -f "$QL_BUILD/CMakeCache.txt" ]]; then
    cmake -S "$QL_ROOT" -B "$QL_BUILD" -DCMAKE_TOOLCHAIN_FILE="$QL_ROOT/cmake/mingw-i686.cmake" >/dev/null
  fi
  cmake --build "$QL_BUILD" -j "$(nproc)"
}

# For the screenshot scripts: builds the test targets, starts a display, the prefix and its
# wineserver, and a watcher that turns every "$QL_SHOT_DIR/<tag>-*.request" a test writes into
# a PNG of the display, until the calling script ends.
# usage: ql_shots_start TAG PREFIX_DIR "desktop"|"" TARGET...
ql_shots_start() {
  local tag="$1" prefix="$2" desktop="$3"
  shift 3
  "$QL_ROOT/tools/setup.sh"
  if [[ ! -f "$QL_BUILD/CMakeCache.txt" ]]; then
    cmake -S "$QL_ROOT" -B "$QL_BUILD" -DCMAKE_TOOLCHAIN_FILE="$QL_ROOT/cmake/mingw-i686.cmake" >/dev/null
  fi
  cmake --build "$QL_BUILD" --target "$@" -j "$(nproc)"

  ql_start_display
  QL_SHOT_WATCHER=""
  trap '[[ -n "$QL_SHOT_WATCHER" ]] && kill "$QL_SHOT_WATCHER" 2>/dev/null; ql_stop_wineserver; ql_stop_display' EXIT
  ql_prepare_prefix "$prefix" $desktop
  ql_start_wineserver
  export WINEPATH="$(ql_win_path "$QL_BUILD/bin")"
  export QL_SHOT_DIR="${QL_SHOT_DIR:-$QL_BUILD/screenshots}"
  export QL_SHOT_WATCH=1
  mkdir -p "$QL_SHOT_DIR"
  rm -f "$QL_SHOT_DIR/$tag"-*.request
  (
    shopt -s nullglob
    while true; do
      for request in "$QL_SHOT_DIR/$tag"-*.request; do
        local out="${request%.request}.png"
        import -display "$DISPLAY" -window root "png:$out.part" && mv "$out.part" "$out"
        rm -f "$request"
      done
      sleep 0.1
    done
  ) &
  QL_SHOT_WATCHER=$!
}

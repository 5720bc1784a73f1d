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
      if [[ -e /tmp/.X11-unix/X$n ]]; then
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

#!/usr/bin/env bash
# The same Quillory in a 64-bit prefix serves a 32-bit and a 64-bit viewer, measured in alternation
# in one run: the 64-bit viewer's GetClipInfo round trip and 8 MiB GetBrickData each cost at most
# 1.25 times the 32-bit viewer's (the floor of each line). Usage: x64_bench.sh BUILD_DIR
set -uo pipefail
BUILD="$1"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX="$BUILD/x64-bench/prefix"
unset WINEPATH
if [[ ! -f "$WINEPREFIX/.ql-ready" ]]; then
  rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
  touch "$WINEPREFIX/.ql-ready"
fi
trap 'wineserver -k </dev/null >/dev/null 2>&1; wineserver -w </dev/null >/dev/null 2>&1' EXIT
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

APP="$WINEPREFIX/drive_c/Quillory"
rm -rf "$APP" && mkdir -p "$APP"
cp "$BUILD"/bin/*.exe "$BUILD"/bin/*.dll "$BUILD"/bin/*.ico "$APP/"
(wine 'C:\Quillory\Quillory.exe' </dev/null >/dev/null 2>&1 &)

run() {  # bits [args] -> "figure value" lines
  local bits="$1"; shift
  local path='C:\Quillory'
  [[ "$bits" == 64 ]] && path="$(winepath -w "$BUILD/bin/x64")"
  WINEPATH="$path" timeout 300 wine "$(winepath -w "$BUILD/bench/x64/RiverurovViewerBench$bits.exe")" "$@" </dev/null 2>/dev/null | tr -d '\r'
}

out="$BUILD/x64-bench/figures"
: > "$out"
run 32 --put >/dev/null || { echo "x64 bench: the 32-bit viewer could not set up the clip"; exit 1; }
for round in 1 2 3 4 5; do
  run 32 | sed 's/^/32 /' >> "$out"
  run 64 | sed 's/^/64 /' >> "$out"
done
python3 - "$out" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
status = 0
for figure, name in (("GetClipInfo", "64-bit viewer GetClipInfo round trip"),
                     ("GetBrickData8MiB", "64-bit viewer GetBrickData 8 MiB")):
    v32 = [float(r[2]) for r in rows if r[0] == "32" and r[1] == figure]
    v64 = [float(r[2]) for r in rows if r[0] == "64" and r[1] == figure]
    if not v32 or not v64:
        print(f"{name}: no figures"); status = 1; continue
    a, b = statistics.median(v64), statistics.median(v32)
    ok = a <= 1.25 * b
    print(f"{name}: {a:.1f} us (floor {b:.1f} us, the 32-bit viewer; ratio {a / b:.2f}, target <= 1.25) {'OK' if ok else 'OVER'}")
    status |= 0 if ok else 1
sys.exit(status)
PY
status=$?
wine 'C:\Quillory\Quillory.exe' -UNLOAD </dev/null >/dev/null 2>&1
exit $status

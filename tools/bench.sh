#!/usr/bin/env bash
# Builds and runs every benchmark under Wine; prints each figure with its floor and ratio.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

ql_build
ql_start_display
trap 'ql_stop_wineserver; ql_stop_display' EXIT
ql_prepare_prefix "$QL_BUILD/wine-test"
ql_start_wineserver
export WINEPATH="$(ql_win_path "$QL_BUILD/bin")"

status=0
shopt -s nullglob
for exe in "$QL_BUILD"/bench/*.exe; do
  echo "== $(basename "$exe")"
  wine "$exe" </dev/null || status=1
done
# 32- against 64-bit viewers, in a 64-bit prefix of their own.
echo "== x64 viewers"
bash "$QL_ROOT/bench/x64/x64_bench.sh" "$QL_BUILD" || status=1
exit $status

#!/usr/bin/env bash
# Takes a screenshot of a virtual display to a PNG.
#   tools/screenshot.sh OUT.png [DISPLAY]
# Without a display argument: the display of tools/run.sh, else $DISPLAY.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
out="${1:?usage: screenshot.sh OUT.png [DISPLAY]}"
display="${2:-}"
if [[ -z "$display" && -f "$QL_BUILD/run/display" ]]; then display="$(cat "$QL_BUILD/run/display")"; fi
display="${display:-${DISPLAY:-}}"
[[ -n "$display" ]] || { echo "no display to take" >&2; exit 1; }
import -display "$display" -window root "$out"
echo "$out"

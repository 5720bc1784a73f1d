#!/usr/bin/env bash
# Builds every libFuzzer target natively (clang, address and undefined-behaviour sanitizers),
# replays the committed seeds, then runs each target for the budget; fails on any finding.
#   tools/fuzz.sh [seconds per target, default 60]
# Findings and each target's corpus stay under BUILD/fuzz/<target>. A crash found once belongs in
# the target's seeds folder (tests/unit/<module>/fuzz/seeds), so that every later run replays it.
# Not part of CI: it needs the host's clang, which it installs from Debian when missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
budget="${1:-60}"
out_root="${QL_BUILD:-$root/BUILD}/fuzz"

have_fuzzer_runtime() {
  command -v clang++ >/dev/null &&
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long){return 0;}' |
      clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null
}
if ! have_fuzzer_runtime; then
  sudo_cmd=""
  [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
  $sudo_cmd apt-get install -y --no-install-recommends clang libclang-rt-dev ||
    $sudo_cmd apt-get install -y --no-install-recommends clang libclang-rt-14-dev
  have_fuzzer_runtime || { echo "fuzz: clang with libFuzzer is not available" >&2; exit 1; }
fi

# name | harness | sources under test
targets=(
  "clipfile|tests/unit/clipfile/fuzz/ClipFileFuzz.cpp|engine/ClipFileFormat.cpp"
  "imgcore|tests/unit/imgmngr/fuzz/ImgCoreFuzz.cpp|pictures/imgmngr_core.cpp"
  "riverurov|tests/unit/riverurov/fuzz/RiverurovFuzz.cpp|riverurov/RiverurovLogic.cpp"
  "records|tests/unit/records/fuzz/RecordsFuzz.cpp|notes/RecordsFormat.cpp"
)

status=0
summary=()
for entry in "${targets[@]}"; do
  IFS='|' read -r name harness sources <<<"$entry"
  out="$out_root/$name"
  mkdir -p "$out/corpus" "$out/findings"
  echo "== $name: building"
  # shellcheck disable=SC2086
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I "$root" "$root/$harness" $(for s in $sources; do echo "$root/$s"; done) -o "$out/$name-fuzz"

  seeds="$root/$(dirname "$harness")/seeds"
  if [[ -d "$seeds" ]] && compgen -G "$seeds/*" >/dev/null; then
    echo "== $name: replaying $(ls "$seeds" | wc -l) seeds"
    if ! "$out/$name-fuzz" -artifact_prefix="$out/findings/" "$seeds"/* >"$out/replay.log" 2>&1; then
      echo "fuzz: $name fails on a committed seed (see $out/replay.log)" >&2
      status=1
      summary+=("$name: FAILED on a seed")
      continue
    fi
  fi

  echo "== $name: fuzzing for ${budget} s"
  corpora=("$out/corpus")
  [[ -d "$seeds" ]] && corpora+=("$seeds")
  if "$out/$name-fuzz" -max_total_time="$budget" -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$out/findings/" "${corpora[@]}" >"$out/run.log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/run.log" | grep -o '[0-9]*$' || echo "?")
    summary+=("$name: $runs runs, no finding")
  else
    echo "fuzz: $name found a fault; the input is in $out/findings (log: $out/run.log)" >&2
    tail -n 30 "$out/run.log" >&2
    status=1
    summary+=("$name: FINDING")
  fi
done

# The hostile-peer test once, shorter, with Wine checking every heap block on every heap call: an
# overrun the requests cause shows as an "err:heap" line even where it does not crash.
echo "== hostile peers under WINEDEBUG=+heap"
source "$root/tools/wine-env.sh"
ql_build >"$out_root/build.log" 2>&1 || { echo "fuzz: the Windows build failed (see $out_root/build.log)" >&2; exit 1; }
ql_start_display
trap 'ql_stop_wineserver; ql_stop_display' EXIT
ql_prepare_prefix "$QL_BUILD/wine-test" desktop
ql_start_wineserver
heap_log="$out_root/hostile-heap.log"
if ! (cd "$QL_BUILD" && WINEPATH="$(ql_win_path "$QL_BUILD/bin")" WINEDEBUG=+heap QL_HOSTILE_REQUESTS=200       wine "$QL_BUILD/tests/hostile_system_tests.exe" 2>&1 | grep -E "err:heap|^\[  (FAILED|PASSED)|hostile peers|sent,"       >"$heap_log"); then
  :
fi
cat "$heap_log"
if grep -q "err:heap" "$heap_log"; then
  summary+=("hostile peers: err:heap reported (see $heap_log)")
  status=1
elif grep -q "^\[  PASSED" "$heap_log"; then
  summary+=("hostile peers under +heap: passed, no err:heap")
else
  summary+=("hostile peers under +heap: FAILED (see $heap_log)")
  status=1
fi

printf '%s\n' "${summary[@]}"
exit $status

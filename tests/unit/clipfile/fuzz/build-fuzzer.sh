#!/usr/bin/env bash
# Builds the clip file reader core natively with libFuzzer and the sanitizers, and runs it.
#   tests/unit/clipfile/fuzz/build-fuzzer.sh [seconds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
out="${QL_BUILD:-$root/BUILD}/fuzz-clipfile"
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I "$root" "$here/ClipFileFuzz.cpp" "$root/engine/ClipFileFormat.cpp" -o "$out/clipfile_fuzz"
# A valid three-record file to start from.
printf 'TheClip!\x03\x00\x00\x00\x10\x00\x00\x00\x26\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x06\x00\x00\x00hello\x00\x3c\x00\x00\x00\x0d\x00\x00\x00\x00\x00\x00\x00\x06\x00\x00\x00h\x00i\x00\x00\x00\x55\x00\x00\x00\x00\x00\x00\x00\x0b\x00\x00\x00\x06\x00\x00\x00HTML Format<b>x>' \
  > "$out/corpus/seed-three-records"
"$out/clipfile_fuzz" -max_total_time="${1:-60}" -max_len=4096 "$out/corpus"

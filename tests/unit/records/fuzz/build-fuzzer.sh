#!/usr/bin/env bash
# Builds the records reader natively with libFuzzer and the sanitizers, and runs it.
#   tests/unit/records/fuzz/build-fuzzer.sh [seconds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
out="${QL_BUILD:-$root/BUILD}/fuzz-records"
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I "$root" "$here/RecordsFuzz.cpp" "$root/notes/RecordsFormat.cpp" -o "$out/records_fuzz"
# A small valid file, and one with the odd lines the reader must skip, to start from.
printf '\x05#0 begin\r\n  abc\r\n#0 end\r\n#1 begin\r\n  \r\n#1 end\r\n' > "$out/corpus/seed-valid"
printf '\x03\xef\xbb\xbf#0 begin\r  a\nb\r\n x\r\n#0 end\r\n\x1a#1 begin\r\n' > "$out/corpus/seed-odd"
"$out/records_fuzz" -max_total_time="${1:-60}" -max_len=4096 "$out/corpus"

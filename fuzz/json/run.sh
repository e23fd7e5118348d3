#!/usr/bin/env bash
# Builds the JSON reader's libFuzzer target with ASan and UBSan and runs it
# over a copy of the committed corpus.
# Usage: fuzz/json/run.sh [seconds]     (default 60)
# VD_FUZZ_BUILD names the build folder (default build-fuzz-json at the top).
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${VD_FUZZ_BUILD:-$root/build-fuzz-json}
cxx=${VD_FUZZ_CXX:-}
if [ -z "$cxx" ]; then
  for c in clang++-14 clang++; do
    if command -v "$c" >/dev/null; then cxx=$c; break; fi
  done
fi
[ -n "$cxx" ] || { echo "run.sh: clang++ not found" >&2; exit 2; }

mkdir -p "$out"
"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$here/reader_fuzz.cpp" "$root"/src/json/*.cpp "$root/src/text/text.cpp" "$root/src/text/gbk_table.cpp" \
  -o "$out/json_reader_fuzz"

rm -rf "$out/corpus"
cp -r "$here/corpus" "$out/corpus"
mkdir -p "$out/artifacts"
"$out/json_reader_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix="$out/artifacts/" -print_final_stats=1 "$out/corpus"

#!/usr/bin/env bash
# Builds the statement readers' libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) and fuzzes each for a while, starting from the seed corpus in corpus/<target>.
#   fuzz/run.sh            20 seconds per target (the short run of the test command)
#   fuzz/run.sh 3600       an hour per target
# Findings are written to build-fuzz/findings; new corpus entries stay in build-fuzz/corpus.
set -euo pipefail
seconds=${1:-20}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
build="$top/build-fuzz"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMARLOW_FUZZ=ON \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target fuzz_csv fuzz_ofx fuzz_pdf fuzz_documents

mkdir -p "$build/findings"
for target in csv ofx pdf documents; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  log="$build/findings/$target.log"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/components/fin-ingest/fuzz/fuzz_$target" "$corpus" "$here/corpus/$target" \
    -max_total_time="$seconds" -max_len=65536 -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix="$build/findings/$target-" -print_final_stats=1 >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz_$target found a fault; the input is in $build/findings" >&2
    exit 1
  fi
  grep -E "^(Done|stat::number_of_executed_units|stat::new_units_added)" "$log" || tail -n 3 "$log"
done

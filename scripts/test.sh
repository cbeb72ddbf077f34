#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit suites in a normal build, then the
# same suites again under the address and undefined-behaviour sanitizers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

echo "== unit tests"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLOW_BENCH=ON

echo "== unit tests under address and undefined-behaviour sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMARLOW_SANITIZE=ON

echo "== a short fuzz run of the statement readers"
components/fin-ingest/fuzz/run.sh 10

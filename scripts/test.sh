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
# Line tables only: enough for stack traces, and a fraction of the disk full debug info takes.
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DMARLOW_BENCH=ON -DMARLOW_SERVICES_FILE=ON

echo "== unit tests under address and undefined-behaviour sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DMARLOW_SANITIZE=ON \
  -DMARLOW_SERVICES_FILE=ON

echo "== a short fuzz run of the statement readers"
components/fin-ingest/fuzz/run.sh 10

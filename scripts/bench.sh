#!/usr/bin/env bash
# Builds and runs every benchmark under bench/. Benchmarks print figures only.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLOW_BENCH=ON
cmake --build build-bench -j "$(nproc)"
for b in build-bench/bench/*/bench_*; do
  [ -x "$b" ] || continue
  echo "== $b"
  "$b" "$@"
done
# Floors the benchmarks are measured against, each beside the figure it bounds.
echo "== bench/fin-plan/quickplan_floor.py"
/usr/bin/python3 bench/fin-plan/quickplan_floor.py build-bench/bench/fin-plan/bench_fin_plan

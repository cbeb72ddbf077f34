#!/usr/bin/env bash
# Sets up, builds and runs Marlow.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

if [ -x build/apps/desktop/marlow ]; then
  exec build/apps/desktop/marlow "$@"
fi
echo "Built every component; the desktop program is not part of this build yet."

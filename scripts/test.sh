#!/usr/bin/env bash
# Installs what is missing, builds the game and runs every test.
# Usage: scripts/test.sh [release|debug|asan|web]   (release by default; web: scripts/test-web.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
if [ "$preset" = web ]; then
  exec scripts/test-web.sh
fi
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset"

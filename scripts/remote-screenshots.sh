#!/usr/bin/env bash
# Pictures of the tournament server's screens at the phone reference size (1080 x 1920): sign-in,
# lobby, joining, waiting for the opponent, the outcome and a lobby that cannot reach the server.
# They come from the test that plays a duel on a throwaway server by taps (tests/server/main).
# Usage: scripts/remote-screenshots.sh [DIR]   (default build/screenshots/remote; needs a release build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/screenshots/remote}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
test_binary="$root/build/release/tests/server/main/test_server_main"
if [[ ! -x "$test_binary" ]]; then
    echo "no release build: cmake --preset release && cmake --build --preset release -j 4" >&2
    exit 1
fi
TESS_REMOTE_SCREENSHOTS="$out" "$test_binary" --gtest_filter='RemoteScreensTest.*' --gtest_brief=1
ls -1 "$out"/*.png

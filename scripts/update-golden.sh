#!/bin/sh
# Rewrites the golden traces in tests/golden from today's build: each <name>.input.jsonl (a recorded
# input log, seed and rules in its header) is replayed headless and its trace written to
# <name>.trace.jsonl. Run it only when a change to the traces is intended (scoring, random draws,
# timing, new trace fields), then read `git diff tests/golden` before committing the new traces.
# Usage: scripts/update-golden.sh [preset]   (default: release)
set -eu
cd "$(dirname "$0")/.."
preset="${1:-release}"
cmake --build --preset "$preset" --target tessaroo >/dev/null
binary="build/$preset/src/app/tessaroo"
for log in tests/golden/*.input.jsonl; do
  trace="${log%.input.jsonl}.trace.jsonl"
  BROWSER=true "$binary" --headless --replay "$log" --trace "$trace" >/dev/null
  echo "$trace: $(wc -l < "$trace") events, sha256 $(sha256sum "$trace" | cut -c1-16)"
done

#!/bin/sh
# Fuzzes the game: N sessions of random input (Home, lobby, matches, GameOver, results; both the
# development and the local tournament mode), each with the invariants checked after every frame and
# its input log replayed to the same trace. Sessions run in parallel; the seed of every failure is
# printed with the command that replays it.
# Usage: scripts/fuzz.sh N [first-seed] [jobs]   (seeds default to a random start; jobs to 8)
set -eu
cd "$(dirname "$0")/.."
count="${1:?usage: scripts/fuzz.sh N [first-seed] [jobs]}"
first="${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
jobs="${3:-8}"
binary="${TESSAROO:-build/release/src/app/tessaroo}"
[ -x "$binary" ] || cmake --build --preset release --target tessaroo >/dev/null
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
chunk=25
i=0
while [ "$i" -lt "$count" ]; do
  n=$((count - i < chunk ? count - i : chunk))
  echo "$((first + i)) $n"
  i=$((i + n))
done | BROWSER=true xargs -P "$jobs" -n 2 sh -c '"$0" --fuzz "$1" --fuzz-count "$2" 2>/dev/null || true' "$binary" >"$out"
sessions=$(grep -c '"seed"' "$out" || true)
matches=$(sed -n 's/.*"matches":\([0-9]*\).*/\1/p' "$out" | awk '{s += $1} END {print s + 0}')
placements=$(sed -n 's/.*"placements":\([0-9]*\).*/\1/p' "$out" | awk '{s += $1} END {print s + 0}')
failures=$(grep -c '"ok":false' "$out" || true)
echo "fuzz: $sessions sessions from seed $first, $matches matches, $placements placements, $failures failed"
grep '"ok":false' "$out" | while read -r line; do
  seed=$(echo "$line" | sed -n 's/.*"seed":\([0-9]*\).*/\1/p')
  mode=$(echo "$line" | sed -n 's/.*"mode":"\([a-z]*\)".*/\1/p')
  flag=""
  [ "$mode" = dev ] && flag=" --dev"
  echo "FAILED seed $seed ($mode): $(echo "$line" | sed -n 's/.*"failure":"\(.*\)","frames".*/\1/p' | cut -c1-300)"
  echo "  replay: $binary --fuzz $seed$flag --record fuzz-$seed.jsonl"
  echo "          $binary --headless --replay fuzz-$seed.jsonl --check-invariants --trace trace-$seed.jsonl"
done
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Kills the game with SIGKILL at random moments of autoplayed matches, half of them in development mode and
# half in local tournaments, and after every kill checks that:
#   - every database passes PRAGMA integrity_check and none was set aside (*.corrupt-*);
#   - the stored high score is at least every score the game had traced (the trace line follows the save);
#   - every final score the game had traced as submitted is a finished match in tournament.db;
#   - the next start works: it runs to the home screen, exits 0 and logs no error.
# Each mode keeps one data folder for the whole campaign, so every check covers all earlier runs as well.
#
# Usage: scripts/killtest.sh [TRIALS]   (default 200; not part of CI)
#   TESSAROO=path   the game binary (default build/release/src/app/tessaroo)
#   KILLTEST_DIR    where the data folders go (default: a new temporary folder, kept when a trial fails)
set -uo pipefail

trials=${1:-200}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TESSAROO:-$root/build/release/src/app/tessaroo}
[ -x "$bin" ] || { echo "killtest: no game binary at $bin (build the release preset first)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "killtest: needs the sqlite3 shell (scripts/install-deps.sh)" >&2; exit 2; }
work=${KILLTEST_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/tessaroo-killtest-XXXXXX")}
mkdir -p "$work"

declare -A kills=() failures_by=()
failures=0 completed=0 restarts_failed=0
fail_log=$work/failures.txt
: >"$fail_log"

# Only whole lines: the kill may cut the last one short.
complete_lines() { grep -a '}$' "$1" 2>/dev/null || true; }

# Where in the run the kill landed, from the last trace lines it left.
phase_of() {
  local trace=$1 last
  last=$(complete_lines "$trace" | grep -a -E '"type":"(scene|gameover|submit|match)"' | tail -n 1)
  case "$last" in
    "") echo "start" ;;
    *'"type":"submit"'*) echo "after-submit" ;;
    *'"type":"gameover"'*) echo "game-over" ;;
    *'"name":"GameOver"'*) echo "game-over" ;;
    *'"name":"GamePlay"'* | *'"type":"match"'*) echo "match" ;;
    *'"name":"Home"'*)
      if complete_lines "$trace" | grep -a -q '"type":"submit"'; then echo "home-after-match"; else echo "start"; fi ;;
    *) echo "start" ;;
  esac
}

fail() {
  local trial=$1 mode=$2 phase=$3 what=$4
  failures=$((failures + 1))
  failures_by[$phase]=$(( ${failures_by[$phase]:-0} + 1 ))
  echo "trial $trial ($mode, killed in $phase): $what" | tee -a "$fail_log" >&2
}

check_data() {
  local trial=$1 mode=$2 phase=$3 dir=$4 expect=$5
  local db result
  for db in "$dir/preferences.db" "$dir/tournament.db"; do
    [ -e "$db" ] || continue
    result=$(sqlite3 "$db" "PRAGMA integrity_check" 2>&1)
    [ "$result" = "ok" ] || fail "$trial" "$mode" "$phase" "$(basename "$db") integrity: $result"
  done
  if ls "$dir" | grep -q corrupt; then fail "$trial" "$mode" "$phase" "a file was set aside: $(ls "$dir" | grep corrupt | tr '\n' ' ')"; fi

  local best stored
  best=$(cat "$expect/high" 2>/dev/null || echo 0)
  stored=0
  [ -e "$dir/preferences.db" ] &&
    stored=$(sqlite3 "$dir/preferences.db" "SELECT value FROM preferences WHERE key = 'HighScore'" 2>/dev/null)
  stored=${stored:-0}
  [ "$stored" -ge "$best" ] || fail "$trial" "$mode" "$phase" "high score $stored, but $best was traced"

  if [ -s "$expect/submitted" ]; then
    local missing
    missing=$(comm -23 <(sort "$expect/submitted") \
      <(sqlite3 "$dir/tournament.db" "SELECT final_score FROM matches WHERE ended_at IS NOT NULL" 2>/dev/null | sort))
    [ -z "$missing" ] || fail "$trial" "$mode" "$phase" "submitted scores not stored: $(echo $missing)"
  fi
}

declare -A duration_ms=()
for mode in dev tournament; do
  mkdir -p "$work/$mode/data" "$work/$mode/expect"
  echo 0 >"$work/$mode/expect/high"
  : >"$work/$mode/expect/submitted"
  # One whole match first: some history to lose, and how long a run takes on this machine.
  if [ "$mode" = dev ]; then flags=(--dev); else flags=(); fi
  start=$(date +%s%N)
  "$bin" --headless --autoplay "${flags[@]}" --seed 1 --data-dir "$work/$mode/data" --trace "$work/$mode/trace-0.jsonl" \
    >/dev/null 2>&1 || { echo "killtest: a whole $mode run failed" >&2; exit 2; }
  duration_ms[$mode]=$(( ($(date +%s%N) - start) / 1000000 ))
  complete_lines "$work/$mode/trace-0.jsonl" | grep -a '"type":"submit"' | grep -a '"platform":"local"' |
    grep -a -o '"score":[0-9]*' | cut -d: -f2 >>"$work/$mode/expect/submitted"
  sqlite3 "$work/$mode/data/preferences.db" "SELECT value FROM preferences WHERE key = 'HighScore'" >"$work/$mode/expect/high"
  rm -f "$work/$mode/trace-0.jsonl"
done

for ((trial = 1; trial <= trials; trial++)); do
  if ((trial % 2)); then mode=dev; flags=(--dev); else mode=tournament; flags=(); fi
  dir=$work/$mode/data expect=$work/$mode/expect trace=$work/$mode/trace-$trial.jsonl
  seed=$((RANDOM * 32768 + RANDOM))
  # Anywhere in the run; every third kill near its end, where the final score is stored.
  total=${duration_ms[$mode]}
  if ((trial % 3 == 0)); then ms=$((total * 90 / 100 + RANDOM % (total * 12 / 100 + 1))); else ms=$((RANDOM % (total + 1))); fi
  delay=$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))
  "$bin" --headless --autoplay "${flags[@]}" --seed "$seed" --data-dir "$dir" --trace "$trace" \
    >"$work/$mode/out-$trial.txt" 2>&1 &
  pid=$!
  sleep "$delay"
  if kill -9 "$pid" 2>/dev/null; then
    wait "$pid" 2>/dev/null
    phase=$(phase_of "$trace")
  else
    wait "$pid" 2>/dev/null
    phase=finished
    completed=$((completed + 1))
  fi
  kills[$phase]=$(( ${kills[$phase]:-0} + 1 ))

  # What the game said it had stored before it died.
  high=$(complete_lines "$trace" | grep -a '"type":"score"' | grep -a -o '"score":[0-9]*' | cut -d: -f2 | sort -n | tail -n 1)
  if [ -n "$high" ] && [ "$high" -gt "$(cat "$expect/high")" ]; then echo "$high" >"$expect/high"; fi
  complete_lines "$trace" | grep -a '"type":"submit"' | grep -a '"platform":"local"' |
    grep -a -o '"score":[0-9]*' | cut -d: -f2 >>"$expect/submitted"

  check_data "$trial" "$mode" "$phase" "$dir" "$expect"

  # The next start: to the home screen and out, cleanly.
  if ! "$bin" --headless "${flags[@]}" --frames 90 --data-dir "$dir" >"$work/$mode/restart-$trial.txt" 2>&1; then
    restarts_failed=$((restarts_failed + 1))
    fail "$trial" "$mode" "$phase" "the next start failed: $(tail -n 1 "$work/$mode/restart-$trial.txt")"
  elif grep -q '^\[error\]' "$work/$mode/restart-$trial.txt"; then
    fail "$trial" "$mode" "$phase" "the next start logged: $(grep '^\[error\]' "$work/$mode/restart-$trial.txt" | head -n 1)"
  fi
  check_data "$trial" "$mode" "$phase" "$dir" "$expect"
  rm -f "$work/$mode/out-$trial.txt" "$work/$mode/restart-$trial.txt"
  [ "$failures" -gt 0 ] || rm -f "$trace"
done

echo "a whole run: dev ${duration_ms[dev]} ms, tournament ${duration_ms[tournament]} ms"
echo "trials: $trials (kills: $((trials - completed)), runs that ended before the kill: $completed)"
echo "kills by phase:"
for phase in start match game-over after-submit home-after-match finished; do
  printf '  %-17s %4d  failures %d\n' "$phase" "${kills[$phase]:-0}" "${failures_by[$phase]:-0}"
done
echo "matches stored: dev high score $(cat "$work/dev/expect/high"), tournament results traced $(wc -l <"$work/tournament/expect/submitted")"
echo "failures: $failures (next start failed: $restarts_failed)"
if [ "$failures" -gt 0 ]; then
  echo "details: $fail_log; data kept in $work"
  exit 1
fi
[ -n "${KILLTEST_DIR:-}" ] || rm -rf "$work"

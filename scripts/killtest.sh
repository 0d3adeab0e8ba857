#!/usr/bin/env bash
# Kills the game with SIGKILL during autoplayed matches, half of them in development mode and half in local
# tournaments, and after every kill checks that:
#   - every database passes PRAGMA integrity_check and none was set aside (*.corrupt-*);
#   - the stored high score is at least every score the game had traced (the trace line follows the save);
#   - every final score the game had traced as submitted is a finished match in tournament.db;
#   - the next start works: it runs to the home screen, exits 0 and logs no error.
# Each mode keeps one data folder for the whole campaign, so every check covers all earlier runs as well.
#
# The kills come three ways, in turn:
#   time    at a random moment of the run;
#   score   the instant a random score line reaches the trace (the high score must already be stored);
#   end     the instant the end of play, the results scene or the submission reaches the trace.
# The last two use a small preloaded library that SIGKILLs the game inside the write of the chosen trace
# line, right after the line is written, so no moment after a report escapes the check.
#
# Usage: scripts/killtest.sh [TRIALS]   (default 200; not part of CI)
#   TESSAROO=path   the game binary (default build/release/src/app/tessaroo; not a sanitizer build)
#   KILLTEST_DIR    where the data folders go (default: a new temporary folder, kept when a trial fails)
set -uo pipefail

trials=${1:-200}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TESSAROO:-$root/build/release/src/app/tessaroo}
[ -x "$bin" ] || { echo "killtest: no game binary at $bin (build the release preset first)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "killtest: needs the sqlite3 shell (scripts/install-deps.sh)" >&2; exit 2; }
command -v cc >/dev/null || { echo "killtest: needs a C compiler (scripts/install-deps.sh)" >&2; exit 2; }
work=${KILLTEST_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/tessaroo-killtest-XXXXXX")}
mkdir -p "$work"

shim=$work/killshim.so
cc -shared -fPIC -O2 -o "$shim" -x c - -ldl <<'EOF' || { echo "killtest: cannot build the kill library" >&2; exit 2; }
// SIGKILLs the process right after it has written the KILLTEST_COUNT-th line holding KILLTEST_PATTERN to
// the file KILLTEST_TRACE.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long left = -1;
static const char* pattern;
static const char* trace;

static void Init(void) {
    if (left != -1) return;
    pattern = getenv("KILLTEST_PATTERN");
    trace = getenv("KILLTEST_TRACE");
    const char* count = getenv("KILLTEST_COUNT");
    left = pattern && trace && count ? atol(count) : 0;
}

static int IsTrace(int fd) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0) return 0;
    path[n] = 0;
    return strcmp(path, trace) == 0;
}

static void Seen(int fd, const char* data, size_t size) {
    if (left <= 0 || !size) return;
    size_t length = strlen(pattern);
    int found = 0;
    for (const char* at = data; (at = memmem(at, size - (size_t)(at - data), pattern, length)); at += length) ++found;
    if (found && IsTrace(fd) && (left -= found) <= 0) kill(getpid(), SIGKILL);
}

ssize_t write(int fd, const void* data, size_t size) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    ssize_t written = real(fd, data, size);
    Init();
    if (written > 0) Seen(fd, data, (size_t)written);
    return written;
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    static ssize_t (*real)(int, const struct iovec*, int);
    if (!real) real = (ssize_t (*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
    ssize_t written = real(fd, parts, count);
    Init();
    for (int i = 0; i < count && written > 0; ++i) {
        size_t size = parts[i].iov_len < (size_t)written ? parts[i].iov_len : (size_t)written;
        Seen(fd, parts[i].iov_base, size);
        written -= (ssize_t)size;
    }
    return written;
}
EOF

declare -A kills=() failures_by=() duration_ms=() score_lines=()
failures=0 completed=0 restarts_failed=0 failed_trial=0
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
    *'"type":"gameover"'* | *'"name":"GameOver"'*) echo "game-over" ;;
    *'"name":"GamePlay"'* | *'"type":"match"'*) echo "match" ;;
    *'"name":"Home"'*)
      if complete_lines "$trace" | grep -a -q '"type":"submit"'; then echo "home-after-match"; else echo "start"; fi ;;
    *) echo "start" ;;
  esac
}

# A trial fails once, whatever it finds; every finding is listed.
fail() {
  local trial=$1 mode=$2 phase=$3 what=$4
  if [ "$failed_trial" != "$trial" ]; then
    failed_trial=$trial
    failures=$((failures + 1))
    failures_by[$phase]=$(( ${failures_by[$phase]:-0} + 1 ))
  fi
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
  best=$(cat "$expect/high")
  stored=0
  [ -e "$dir/preferences.db" ] &&
    stored=$(sqlite3 "$dir/preferences.db" "SELECT value FROM preferences WHERE key = 'HighScore'" 2>/dev/null)
  stored=${stored:-0}
  if [ "$stored" -lt "$best" ]; then
    fail "$trial" "$mode" "$phase" "high score $stored, but $best was traced"
    echo "$stored" >"$expect/high"  # reported once, not again by every later trial
  fi

  if [ -s "$expect/submitted" ]; then
    local missing
    missing=$(comm -23 <(sort "$expect/submitted") \
      <(sqlite3 "$dir/tournament.db" "SELECT final_score FROM matches WHERE ended_at IS NOT NULL" 2>/dev/null | sort))
    if [ -n "$missing" ]; then
      fail "$trial" "$mode" "$phase" "submitted scores not stored: $(echo $missing)"
      # Reported once, not again by every later trial.
      local score
      for score in $missing; do sed -i "0,/^$score\$/{/^$score\$/d}" "$expect/submitted"; done
    fi
  fi
}

# What a run's trace says was stored.
take_reports() {
  local trace=$1 expect=$2 high
  high=$(complete_lines "$trace" | grep -a '"type":"score"' | grep -a -o '"score":[0-9]*' | cut -d: -f2 | sort -n | tail -n 1)
  if [ -n "$high" ] && [ "$high" -gt "$(cat "$expect/high")" ]; then echo "$high" >"$expect/high"; fi
  complete_lines "$trace" | grep -a '"type":"submit"' | grep -a '"platform":"local"' |
    grep -a -o '"score":[0-9]*' | cut -d: -f2 >>"$expect/submitted"
}

for mode in dev tournament; do
  mkdir -p "$work/$mode/data" "$work/$mode/expect"
  echo 0 >"$work/$mode/expect/high"
  : >"$work/$mode/expect/submitted"
  # One whole match first: some history to lose, how long a run takes here and how many scores it traces.
  if [ "$mode" = dev ]; then flags=(--dev); else flags=(); fi
  start=$(date +%s%N)
  "$bin" --headless --autoplay "${flags[@]}" --seed 1 --data-dir "$work/$mode/data" --trace "$work/$mode/trace-0.jsonl" \
    >/dev/null 2>&1 || { echo "killtest: a whole $mode run failed" >&2; exit 2; }
  duration_ms[$mode]=$(( ($(date +%s%N) - start) / 1000000 ))
  score_lines[$mode]=$(grep -a -c '"type":"score"' "$work/$mode/trace-0.jsonl")
  take_reports "$work/$mode/trace-0.jsonl" "$work/$mode/expect"
  rm -f "$work/$mode/trace-0.jsonl"
done

declare -A ways=()
for ((trial = 1; trial <= trials; trial++)); do
  if ((trial % 2)); then mode=dev; flags=(--dev); else mode=tournament; flags=(); fi
  dir=$work/$mode/data expect=$work/$mode/expect trace=$work/$mode/trace-$trial.jsonl
  seed=$((RANDOM * 32768 + RANDOM))
  : >"$trace"
  env=()
  case $((trial % 3)) in
    1) way=time ;;
    2) way=score
       env=(LD_PRELOAD="$shim" KILLTEST_TRACE="$(realpath "$trace")" KILLTEST_PATTERN='"type":"score"'
            KILLTEST_COUNT=$((1 + RANDOM % (score_lines[$mode] + 1)))) ;;
    0) way=end
       events=('"type":"gameover"' '"name":"GameOver"' '"type":"submit"')
       env=(LD_PRELOAD="$shim" KILLTEST_TRACE="$(realpath "$trace")" KILLTEST_PATTERN="${events[RANDOM % 3]}"
            KILLTEST_COUNT=1) ;;
  esac
  env "${env[@]}" "$bin" --headless --autoplay "${flags[@]}" --seed "$seed" --data-dir "$dir" --trace "$trace" \
    >"$work/$mode/out-$trial.txt" 2>&1 &
  pid=$!
  if [ "$way" = time ]; then
    ms=$((RANDOM % (duration_ms[$mode] + 1)))
    sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
    kill -9 "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
  status=$?
  if [ "$status" -eq 137 ]; then
    phase=$(phase_of "$trace")
    ways[$way]=$(( ${ways[$way]:-0} + 1 ))
  elif [ "$status" -eq 0 ]; then
    phase=finished
    completed=$((completed + 1))
  else
    phase=finished
    fail "$trial" "$mode" "$phase" "the run exited with status $status: $(tail -n 1 "$work/$mode/out-$trial.txt")"
  fi
  kills[$phase]=$(( ${kills[$phase]:-0} + 1 ))

  take_reports "$trace" "$expect"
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
echo "trials: $trials (kills: $((trials - completed)): at a random time ${ways[time]:-0}, right after a score" \
  "line ${ways[score]:-0}, right after an end event ${ways[end]:-0}; runs that ended before the kill: $completed)"
echo "kills by phase:"
for phase in start match game-over after-submit home-after-match finished; do
  printf '  %-17s %4d  failed %d\n' "$phase" "${kills[$phase]:-0}" "${failures_by[$phase]:-0}"
done
echo "stored: dev high score $(cat "$work/dev/expect/high"), tournament high score" \
  "$(cat "$work/tournament/expect/high"), tournament results traced $(wc -l <"$work/tournament/expect/submitted")"
echo "failed trials: $failures (next start failed: $restarts_failed)"
if [ "$failures" -gt 0 ]; then
  echo "details: $fail_log; data kept in $work"
  exit 1
fi
[ -n "${KILLTEST_DIR:-}" ] || rm -rf "$work"

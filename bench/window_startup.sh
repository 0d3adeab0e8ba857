#!/usr/bin/env bash
# The game's window start-up against a bare SDL window, in one run on one X server.
#
#   [GAME=path] bench/window_startup.sh [RUNS] [BUILD_DIR]        (defaults: 15, build/release)
#
# Each run times a program from its exec to its first presented frame (bench/window/first_frame): the
# game as a player starts it (the local tournament, no --dev; `--frames 1 --report-first-frame`), once
# with a data folder that has been used once and once with one holding a history of $HISTORY stored
# matches (default 1,000, each with a real two-minute match's input log, made by bench/window/
# make_history), and bench/window/bare_sdl_window (the game's window size and window/renderer flags,
# one clear and present), alternating, in the same environment. Prints each run, then the best and the
# median of each and the ratios of the bests to the bare window's.
# Uses $DISPLAY when set (SDL_VIDEODRIVER and the rest are inherited by both alike); otherwise starts
# its own Xvfb and stops it at the end.
set -euo pipefail

runs=${1:-15}
build=${2:-build/release}
game="${GAME:-$build/src/app/tessaroo}"  # GAME=path: another build of the game (an older one, say)
bare="$build/bench/bare_sdl_window"
timer="$build/bench/first_frame"
history_tool="$build/bench/make_history"
history=${HISTORY:-1000}
for f in "$game" "$bare" "$timer" "$history_tool"; do
  [[ -x "$f" ]] || { echo "missing $f: build the release preset first" >&2; exit 1; }
done

source "$(dirname "$0")/window/xserver.sh"

fresh="$work/fresh"
full="$work/history"
mkdir -p "$fresh" "$full"
# The game's art cache and the driver's shader cache live here, for both programs alike.
export XDG_CACHE_HOME="$work/cache"
# The history: a real match's log, recorded by the game's bot, stored $history times.
"$game" --headless --autoplay --seed 7 --data-dir "$work/recording" --record "$work/match.jsonl" >/dev/null 2>&1
"$history_tool" "$full" "$history" "$work/match.jsonl"
run_game() { "$timer" "$game" --frames 1 --data-dir "$1" --report-first-frame; }
run_bare() { "$timer" "$bare" --frames 1 --report-first-frame; }

# Not counted: the first runs make the fresh data folder, fill the art cache, the driver's shader
# cache and the page cache.
run_game "$fresh" >/dev/null
run_game "$full" >/dev/null
run_bare >/dev/null
run_game "$fresh" >/dev/null

fresh_ms=()
full_ms=()
bare_ms=()
for ((i = 1; i <= runs; ++i)); do
  g=$(run_game "$fresh") h=$(run_game "$full") b=$(run_bare)
  fresh_ms+=("${g%% *}")
  full_ms+=("${h%% *}")
  bare_ms+=("${b%% *}")
  printf 'run %2d: game %8s ms   game, %s matches stored %8s ms   bare SDL %8s ms   (to first frame)\n' \
    "$i" "${g%% *}" "$history" "${h%% *}" "${b%% *}"
done

stats() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {printf "%.1f %.1f", v[1], v[int((NR + 1) / 2)]}'; }
read -r fresh_best fresh_median <<<"$(stats "${fresh_ms[@]}")"
read -r full_best full_median <<<"$(stats "${full_ms[@]}")"
read -r bare_best bare_median <<<"$(stats "${bare_ms[@]}")"
echo "display $DISPLAY, $runs runs each, alternating; tournament.db with history: $(du -k "$full/tournament.db" | cut -f1) KB"
echo "game, fresh folder          best $fresh_best ms   median $fresh_median ms"
echo "game, $history matches stored  best $full_best ms   median $full_median ms"
echo "bare SDL                    best $bare_best ms   median $bare_median ms"
awk -v g="$fresh_best" -v h="$full_best" -v b="$bare_best" -v gm="$fresh_median" -v hm="$full_median" -v bm="$bare_median" \
  'BEGIN {printf "game / bare SDL: %.2fx fresh, %.2fx with history (best); %.2fx, %.2fx (median)\n", g / b, h / b, gm / bm, hm / bm}'

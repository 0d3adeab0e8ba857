#!/usr/bin/env bash
# The game's window start-up against a bare SDL window, in one run on one X server.
#
#   [GAME=path] bench/window_startup.sh [RUNS] [BUILD_DIR]        (defaults: 15, build/release)
#
# Each run times a program from its exec to its first presented frame (bench/window/first_frame): the
# game (`--dev --frames 1 --report-first-frame`, a prepared data folder) and bench/window/bare_sdl_window
# (the game's window size and window/renderer flags, one clear and present), alternating, in the same
# environment. Prints each run, then the best and the median of both and the ratio of the bests.
# Uses $DISPLAY when set (SDL_VIDEODRIVER and the rest are inherited by both alike); otherwise starts
# its own Xvfb and stops it at the end.
set -euo pipefail

runs=${1:-15}
build=${2:-build/release}
game="${GAME:-$build/src/app/tessaroo}"  # GAME=path: another build of the game (an older one, say)
bare="$build/bench/bare_sdl_window"
timer="$build/bench/first_frame"
for f in "$game" "$bare" "$timer"; do
  [[ -x "$f" ]] || { echo "missing $f: build the release preset first" >&2; exit 1; }
done

source "$(dirname "$0")/window/xserver.sh"

data="$work/data"
mkdir -p "$data"
# The game's art cache and the driver's shader cache live here, for both programs alike.
export XDG_CACHE_HOME="$work/cache"
run_game() { "$timer" "$game" --dev --frames 1 --data-dir "$data" --report-first-frame; }
run_bare() { "$timer" "$bare" --frames 1 --report-first-frame; }

# Not counted: the first runs make the data folder, fill the art cache, the driver's shader cache and
# the page cache.
run_game >/dev/null
run_bare >/dev/null
run_game >/dev/null

game_ms=()
bare_ms=()
for ((i = 1; i <= runs; ++i)); do
  g=$(run_game) b=$(run_bare)
  game_ms+=("${g%% *}")
  bare_ms+=("${b%% *}")
  printf 'run %2d: game %8s ms   bare SDL %8s ms   (to first frame)\n' "$i" "${g%% *}" "${b%% *}"
done

stats() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {printf "%.1f %.1f", v[1], v[int((NR + 1) / 2)]}'; }
read -r game_best game_median <<<"$(stats "${game_ms[@]}")"
read -r bare_best bare_median <<<"$(stats "${bare_ms[@]}")"
echo "display $DISPLAY, $runs runs each, alternating"
echo "game     best $game_best ms   median $game_median ms"
echo "bare SDL best $bare_best ms   median $bare_median ms"
awk -v g="$game_best" -v b="$bare_best" -v gm="$game_median" -v bm="$bare_median" \
  'BEGIN {printf "game / bare SDL: %.2fx (best), %.2fx (median)\n", g / b, gm / bm}'

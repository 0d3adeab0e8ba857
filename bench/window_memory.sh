#!/usr/bin/env bash
# The game's peak memory in a window match against a bare SDL window, in one run on one X server.
#
#   [GAME=path] bench/window_memory.sh [RUNS] [BUILD_DIR]        (defaults: 3, build/release)
#
# Peak resident memory (`/usr/bin/time -f %M`) of the game playing a 30 s autoplay match in a window
# (`--autoplay --dev --seed 7 --rules {"time":30}`: Init, Home, the match, GameOver, Home again) and of
# bench/window/bare_sdl_window presenting frames for a few seconds with the game's window size and
# window/renderer flags, alternating, in the same environment. The game's art cache is warmed by a first
# run that is not counted (a player's every run but the first reads it), and so is the driver's shader
# cache for both. Uses $DISPLAY when set;
# otherwise starts its own Xvfb.
set -euo pipefail

runs=${1:-3}
build=${2:-build/release}
game="${GAME:-$build/src/app/tessaroo}"  # GAME=path: another build of the game (an older one, say)
bare="$build/bench/bare_sdl_window"
for f in "$game" "$bare"; do
  [[ -x "$f" ]] || { echo "missing $f: build the release preset first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }

source "$(dirname "$0")/window/xserver.sh"

echo '{"time":30}' >"$work/rules.json"
export XDG_CACHE_HOME="$work/cache"
peak() { /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }; cat "$work/peak"; }
run_game() {
  rm -rf "$work/data"
  peak "$game" --autoplay --dev --seed 7 --rules "$work/rules.json" --data-dir "$work/data"
}
run_bare() { peak "$bare" --frames 300; }

# Not counted: fill the game's art cache and the driver's shader cache (both live under XDG_CACHE_HOME).
# llvmpipe stores its compiled pipelines there as it goes, a few per run, and a run that finds them all
# compiles nothing (some megabytes less): the game, with more pipelines than a bare window, takes a few
# runs to get there, as it does on a player's machine.
for ((i = 0; i < 3; ++i)); do run_game >/dev/null; done
run_bare >/dev/null
run_bare >/dev/null

game_kb=()
bare_kb=()
for ((i = 1; i <= runs; ++i)); do
  g=$(run_game) b=$(run_bare)
  game_kb+=("$g")
  bare_kb+=("$b")
  awk -v i="$i" -v g="$g" -v b="$b" 'BEGIN {printf "run %d: game %6.1f MB   bare SDL %6.1f MB   (peak resident)\n", i, g / 1024, b / 1024}'
done
stats() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {printf "%.1f %.1f", v[int((NR + 1) / 2)] / 1024, v[NR] / 1024}'; }
read -r game_median game_max <<<"$(stats "${game_kb[@]}")"
read -r bare_median bare_max <<<"$(stats "${bare_kb[@]}")"
echo "display $DISPLAY, $runs runs each, alternating"
echo "game     median $game_median MB   highest $game_max MB"
echo "bare SDL median $bare_median MB   highest $bare_max MB"
awk -v g="$game_median" -v b="$bare_median" 'BEGIN {printf "game - bare SDL: %+.1f MB (medians)\n", g - b}'

#!/usr/bin/env bash
# Heap calls in the frames the software renderer draws, per scene, for whole autoplayed matches.
#
#   [GAME=path] bench/window_heap_calls.sh [SEED...] [-- extra game options]   (default seed: 1)
#
# Plays one match per seed in a window drawn by SDL's software renderer (SDL's dummy video driver, so no
# display is needed) with `--autoplay --report-heap-calls` in a fresh data folder, and prints the game's
# per-scene lines ("heap-calls scene S frames F frames-with-calls N calls C sdl D"): F drawn frames, N of
# them made heap calls, C calls in all, D of them SDL's. Default mode plays the local tournament; pass
# `-- --dev` for development matches. GAME=path compares another build in the same way.
set -euo pipefail

game="${GAME:-build/release/src/app/tessaroo}"
[[ -x "$game" ]] || { echo "missing $game: build the release preset first" >&2; exit 1; }
seeds=()
while [[ $# -gt 0 && "$1" != "--" ]]; do seeds+=("$1"); shift; done
[[ "${1:-}" == "--" ]] && shift
[[ ${#seeds[@]} -gt 0 ]] || seeds=(1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache"
for seed in "${seeds[@]}"; do
  rm -rf "$work/data"
  echo "seed $seed"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
    "$game" --autoplay --seed "$seed" --data-dir "$work/data" --report-heap-calls "$@" 2>"$work/err" |
    grep '^heap-calls scene' || { cat "$work/err" >&2; exit 1; }
done

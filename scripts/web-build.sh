#!/usr/bin/env bash
# Builds the web version of the game into build/web/site/ (index.html with its .js, .wasm and .data).
# Installs what is missing, builds the web libraries once (cached under build/web-deps/), and the
# desktop build's asset tools, whose sound clips and pictures the page carries.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${TESS_JOBS:-8}"
# Emscripten's JavaScript tools load Debian's node-acorn, which a Node.js from elsewhere does not
# look for by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
started=$SECONDS
phase() { echo "web build: $1 in $((SECONDS - started)) s" >&2; started=$SECONDS; }
scripts/install-deps.sh web
phase "packages"
prefix="$(TESS_JOBS="$jobs" scripts/web-deps.sh | tail -n1)"
phase "libraries ($prefix)"

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target tess_web_sounds tess_art_assets >/dev/null
phase "sound clips and pictures (desktop tools)"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTESS_BUILD_TESTS=OFF -DTESS_BUILD_BENCH=OFF \
  -DTESS_WEB_DEPS="$prefix" -DTESS_HOST_ASSETS="$PWD/build/release/assets" \
  -DTESS_HOST_WEB_AUDIO="$PWD/build/release/web-assets/audio" "${launcher[@]}" >/dev/null
cmake --build build/web -j "$jobs" --target tessaroo
phase "game for wasm"

site=build/web/site
mkdir -p "$site"
cp build/web/src/app/tessaroo.html "$site/index.html"
cp build/web/src/app/tessaroo.js build/web/src/app/tessaroo.wasm build/web/src/app/tessaroo.data "$site/"
# What a visit downloads, file by file (the browser test holds the total under 8,000,000 bytes).
sizes="$(cd "$site" && stat -c '%n %s' index.html tessaroo.js tessaroo.wasm tessaroo.data)"
echo "web build: $site: $(echo "$sizes" | paste -sd, | sed 's/,/, /g'); $(echo "$sizes" | awk '{n += $2} END {print n}') bytes in all"

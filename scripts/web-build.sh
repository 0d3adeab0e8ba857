#!/usr/bin/env bash
# Builds the web version of the game into build/web/site/: index.html, the script, wasm and data named
# by their content hash, the web app manifest with its icons, the service worker, and each file's
# brotli and gzip forms (web/site.py). Installs what is missing, builds the web libraries once (cached
# under build/web-deps/), and the desktop build's asset tools, whose sound clips, pictures, icons and
# font the page carries.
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
cmake --build --preset release -j "$jobs" --target tess_web_vorbis tess_art_assets tess_web_icons tess_web_font >/dev/null
phase "sound clips, pictures, icons and font (desktop tools)"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTESS_BUILD_TESTS=OFF -DTESS_BUILD_BENCH=OFF \
  -DTESS_WEB_DEPS="$prefix" -DTESS_HOST_ASSETS="$PWD/build/release/assets" \
  -DTESS_HOST_WEB_AUDIO="$PWD/build/release/web-assets/audio-vorbis" \
  -DTESS_HOST_WEB_FONT="$PWD/build/release/web-assets/font/DejaVuSans-Bold.ttf" "${launcher[@]}" >/dev/null
cmake --build build/web -j "$jobs" --target tessaroo
phase "game for wasm"

# The site as it is served; prints each file's size as it is and as brotli sends it.
python3 web/site.py --from build/web/src/app --icons build/release/web-assets/icons --out build/web/site
phase "site (hashed names, manifest, worker, compressed forms)"

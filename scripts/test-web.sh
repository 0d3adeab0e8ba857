#!/usr/bin/env bash
# Builds the web version and tests it in a real browser (Debian's Chromium, headless, through
# puppeteer-core from npm): a match played by touch, the pause on a hidden page, the player's data
# across a reload, and the page's input log replayed on the desktop build to the same trace.
# Screenshots and logs go to build/web-test/out/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${TESS_JOBS:-8}"
TESS_JOBS="$jobs" scripts/web-build.sh
started=$SECONDS
cmake --build --preset release -j "$jobs" --target tessaroo >/dev/null
echo "web test: desktop game (for the replay) in $((SECONDS - started)) s" >&2
started=$SECONDS

# The browser driver, pinned to a major version that runs on Debian's Node.js; kept between runs.
driver=build/web-test
if [ ! -f "$driver/node_modules/puppeteer-core/package.json" ]; then
  mkdir -p "$driver"
  (cd "$driver" && npm install --no-audit --no-fund --loglevel=error --no-save puppeteer-core@24 >/dev/null)
fi
node web/test/browser-test.mjs --site build/web/site --out "$driver/out" --modules "$driver/node_modules" \
  --desktop build/release/src/app/tessaroo
echo "web test: browser test in $((SECONDS - started)) s" >&2

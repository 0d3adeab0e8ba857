#!/usr/bin/env bash
# Builds the web version and serves it: open the printed address in a browser. On this machine the
# default (127.0.0.1:8080) is enough; to play on a phone on the same network, pass --bind with this
# machine's address on that network (or 0.0.0.0). Extra arguments go to web/serve.py (--port N).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web-build.sh
exec python3 web/serve.py --dir build/web/site "$@"

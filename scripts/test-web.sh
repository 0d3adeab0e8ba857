#!/usr/bin/env bash
# Builds the web version and tests it in a real browser (Debian's Chromium, headless, through
# puppeteer-core from npm): a match played by touch, the pause on a hidden page, the player's data
# across a reload, and the page's input log replayed on the desktop build to the same trace. Then the
# same page served by tessaroo-server (its own PostgreSQL cluster, started here and removed after):
# a guest made by touch plays a practice match on the server and sees it verified, and a reload keeps
# the player signed in. Screenshots and logs go to build/web-test/out/ and build/web-test/server-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${TESS_JOBS:-8}"
TESS_JOBS="$jobs" scripts/web-build.sh
started=$SECONDS
cmake --build --preset release -j "$jobs" --target tessaroo tessaroo-server >/dev/null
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

# --- The page on tessaroo-server. ---
started=$SECONDS
game="$PWD/build/release/src/app/tessaroo"
server="$PWD/build/release/src/server/main/tessaroo-server"
rig="$(mktemp -d /tmp/tessaroo-web-server-XXXXXX)"
pids=()
pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  # PostgreSQL refuses to run as root: the cluster is the postgres user's.
  as_pg=(runuser -u postgres --)
  chown postgres:postgres "$rig"
fi
stop_rig() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$rig/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$rig"
}
trap stop_rig EXIT
"${as_pg[@]}" "$pg_bin/initdb" -D "$rig/data" -U tessaroo --auth-local=trust -E UTF8 >"$rig/initdb.log" 2>&1 ||
  { cat "$rig/initdb.log" >&2; exit 1; }
# Unix socket only, and nothing the test does not need kept on disk.
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$rig/data" -l "$rig/postgres.log" -w \
  -o "-c listen_addresses='' -c unix_socket_directories='$rig' -c fsync=off -c full_page_writes=off" start >/dev/null
"${as_pg[@]}" "$pg_bin/createdb" -h "$rig" -U tessaroo tessaroo
export TESSAROO_DATABASE_URL="postgresql://tessaroo@/tessaroo?host=$rig"
TESSAROO_TICKET_KEY="$(head -c 32 /dev/urandom | base64)"
export TESSAROO_TICKET_KEY
export TESSAROO_VERIFIER="$game"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$server" migrate >/dev/null
# The browser's touches are no person's (they come from the test): the pointer-timing checks are off.
"$server" serve --bind 127.0.0.1 --port "$port" --site build/web/site >"$rig/serve.log" 2>&1 &
pids+=($!)
"$server" worker --id web-test --no-human-checks >"$rig/worker.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  curl -fsS "http://127.0.0.1:$port/v1/health" >/dev/null 2>&1 && break
  sleep 0.1
done
"$server" admin --as web-test create-tournament --name "Phone practice" --format practice \
  --rules '{"time": 20}' >/dev/null
echo "web test: tessaroo-server with its database in $((SECONDS - started)) s" >&2
started=$SECONDS
status=0
node web/test/server-test.mjs --url "http://127.0.0.1:$port/" --out "$driver/server-out" --modules "$driver/node_modules" ||
  status=$?
if [ "$status" -ne 0 ]; then
  echo "web test: the server's log:" >&2; tail -30 "$rig/serve.log" >&2
  echo "web test: the worker's log:" >&2; tail -30 "$rig/worker.log" >&2
fi
echo "web test: browser test on tessaroo-server in $((SECONDS - started)) s" >&2
exit "$status"

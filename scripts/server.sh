#!/usr/bin/env bash
# Installs what is missing, builds tessaroo-server and the game (its verifier), and runs the tournament
# server on this machine: a private PostgreSQL cluster in the data folder (Unix socket only), the schema
# migrated, `serve` on 127.0.0.1:8090 and verification workers. Ctrl-C stops everything it started.
#
# Usage: scripts/server.sh [--data-dir DIR] [--database URL] [--bind ADDR] [--port N] [--workers N] [--web]
#   --data-dir DIR   where the cluster, the ticket key and the logs live (default ~/.local/share/tessaroo-server)
#   --database URL   use this PostgreSQL database instead of a private cluster
#   --workers N      verification workers (default: the number of cores minus one, at least 1)
#   --web            also build the web game and serve it at /
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/tessaroo-server"
database=""
bind=127.0.0.1
port=8090
workers=$(( $(nproc) - 1 ))
[ "$workers" -ge 1 ] || workers=1
web=0
while [ $# -gt 0 ]; do
  case "$1" in
    --data-dir) data_dir="$2"; shift 2 ;;
    --database) database="$2"; shift 2 ;;
    --bind) bind="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --workers) workers="$2"; shift 2 ;;
    --web) web=1; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "server.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$workers" in ''|*[!0-9]*) echo "server.sh: --workers takes a number" >&2; exit 2 ;; esac
[ "$workers" -ge 1 ] || { echo "server.sh: --workers is at least 1" >&2; exit 2; }

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tessaroo-server tessaroo
server="$root/build/release/src/server/main/tessaroo-server"
site_args=()
if [ "$web" = 1 ]; then
  scripts/install-deps.sh web
  scripts/web-build.sh
  site_args=(--site "$root/build/web/site")
fi

mkdir -p "$data_dir"
data_dir="$(cd "$data_dir" && pwd)"
chmod 700 "$data_dir"
pids=()
pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
cluster=""
as_pg=()

stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$cluster" ]; then "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null 2>&1 || true; fi
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "$database" ]; then
  # PostgreSQL refuses to run as root: as root the cluster belongs to the postgres user, in a folder it
  # can reach (the data folder if it can, a folder of its own under /var/lib otherwise).
  cluster="$data_dir/postgres"
  if [ "$(id -u)" -eq 0 ]; then
    as_pg=(runuser -u postgres --)
    if ! runuser -u postgres -- test -x "$data_dir" 2>/dev/null; then
      cluster="/var/lib/tessaroo-server/$(printf '%s' "$data_dir" | sha256sum | cut -c1-12)"
    fi
    mkdir -p "$cluster"
    chown postgres:postgres "$cluster"
    chmod 700 "$cluster"
  else
    mkdir -p "$cluster"
  fi
  if [ ! -f "$cluster/data/PG_VERSION" ]; then
    echo "Creating a PostgreSQL cluster in $cluster" >&2
    "${as_pg[@]}" "$pg_bin/initdb" -D "$cluster/data" -U tessaroo --auth-local=trust --auth-host=scram-sha-256 -E UTF8 >"$cluster/initdb.log" 2>&1 || {
      cat "$cluster/initdb.log" >&2; exit 1; }
  fi
  # Unix socket only: no TCP port is opened.
  "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$cluster/data" -l "$cluster/postgres.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$cluster' -c max_connections=200" start >/dev/null
  if ! "${as_pg[@]}" "$pg_bin/psql" -h "$cluster" -U tessaroo -d postgres -tAc "SELECT 1 FROM pg_database WHERE datname = 'tessaroo'" | grep -q 1; then
    "${as_pg[@]}" "$pg_bin/createdb" -h "$cluster" -U tessaroo tessaroo
  fi
  database="postgresql://tessaroo@/tessaroo?host=$cluster"
fi
export TESSAROO_DATABASE_URL="$database"

key_file="$data_dir/ticket.key"
if [ ! -s "$key_file" ]; then
  (umask 077 && head -c 32 /dev/urandom | base64 >"$key_file")
fi

"$server" migrate
"$server" serve --bind "$bind" --port "$port" --ticket-key-file "$key_file" "${site_args[@]}" >>"$data_dir/serve.log" 2>&1 &
pids+=($!)
for i in $(seq 1 "$workers"); do
  "$server" worker --id "$(hostname):worker-$i" >>"$data_dir/worker-$i.log" 2>&1 &
  pids+=($!)
done
for _ in $(seq 1 100); do
  curl -fsS "http://$bind:$port/v1/health" >/dev/null 2>&1 && break
  kill -0 "${pids[0]}" 2>/dev/null || { tail -20 "$data_dir/serve.log" >&2; exit 1; }
  sleep 0.1
done

cat <<EOT
tessaroo-server is running on http://$bind:$port/ with $workers verification workers.
  logs:      $data_dir/serve.log, $data_dir/worker-*.log
  database:  $database
Create the first tournament (in another terminal):
  TESSAROO_DATABASE_URL='$database' $server admin create-tournament --name "Daily duel" --format head_to_head --fee 100 --house-share 1000
Credit a player (after they signed in from the game) and list what is flagged:
  TESSAROO_DATABASE_URL='$database' $server admin credit PLAYER_NAME 1000
  TESSAROO_DATABASE_URL='$database' $server admin flagged
Stop with Ctrl-C.
EOT
wait "${pids[0]}"

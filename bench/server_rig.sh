# Sourced by scripts/server-load.sh and scripts/server-killtest.sh: a private PostgreSQL cluster, the
# tournament server's processes and prerecorded input logs, all in one temporary folder on this machine
# (loopback and a Unix socket only). Every process it starts is remembered and stopped by rig_cleanup.

rig_build="$(cd "${RIG_BUILD:-build/release}" && pwd)"
rig_server="$rig_build/src/server/main/tessaroo-server"
rig_game="$rig_build/src/app/tessaroo"
rig_loadgen="$rig_build/tools/loadgen/tessaroo-loadgen"
rig_pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
rig_as_pg=()
[ "$(id -u)" -eq 0 ] && rig_as_pg=(runuser -u postgres --)
declare -A rig_pids=()

rig_free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# rig_cluster DIR MAX_CONNECTIONS [EXTRA_SETTINGS]: initdb and start; sets rig_dir, rig_pgdata, TESSAROO_DATABASE_URL.
rig_cluster() {
  rig_dir="$1"
  rig_pgdata="${RIG_PGDATA:-$rig_dir/pg}"
  rig_max_conn="$2"
  rig_pg_extra="${3:-}"
  mkdir -p "$rig_dir" "$rig_pgdata"
  chmod 755 "$rig_dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$rig_dir" "$rig_pgdata"
  chmod 700 "$rig_pgdata"
  "${rig_as_pg[@]}" "$rig_pg_bin/initdb" -D "$rig_pgdata/data" -U tessaroo --auth-local=trust -E UTF8 >"$rig_dir/initdb.log" 2>&1 ||
    { cat "$rig_dir/initdb.log" >&2; return 1; }
  rig_pg_start
  "${rig_as_pg[@]}" "$rig_pg_bin/createdb" -h "$rig_dir" -U tessaroo tessaroo
  export TESSAROO_DATABASE_URL="postgresql://tessaroo@/tessaroo?host=$rig_dir"
  export TESSAROO_TICKET_KEY="$(head -c 32 /dev/urandom | base64)"
  export TESSAROO_VERIFIER="$rig_game"
  "$rig_server" migrate >/dev/null
}

# After a kill -9 the old backends hold the shared memory until they notice their postmaster is gone,
# and PostgreSQL will not start beside them: it is tried again until they have gone.
rig_pg_start() {
  local i
  for i in $(seq 1 60); do
    "${rig_as_pg[@]}" "$rig_pg_bin/pg_ctl" -D "$rig_pgdata/data" -l "$rig_dir/postgres.log" -w -t 120 \
      -o "-c listen_addresses='' -c unix_socket_directories='$rig_dir' -c max_connections=$rig_max_conn $rig_pg_extra" \
      start >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  echo "PostgreSQL did not start again; the end of its log:" >&2
  tail -20 "$rig_dir/postgres.log" >&2
  return 1
}
rig_pg_pid() { head -1 "$rig_pgdata/data/postmaster.pid" 2>/dev/null; }
rig_pg_kill9() { local p; p="$(rig_pg_pid)"; [ -n "$p" ] && kill -9 "$p" 2>/dev/null; sleep 0.5; }
rig_pg_stop() { "${rig_as_pg[@]}" "$rig_pg_bin/pg_ctl" -D "$rig_pgdata/data" -m "${1:-fast}" -w stop >/dev/null 2>&1 || true; }
rig_psql() { "${rig_as_pg[@]}" "$rig_pg_bin/psql" -h "$rig_dir" -U tessaroo -d "${2:-tessaroo}" -tAXq -v ON_ERROR_STOP=1 -c "$1"; }

# rig_serve NAME PORT [ARGS]: a `serve` with no rate limits (one address plays every player).
rig_serve() {
  local name="$1" port="$2"; shift 2
  "$rig_server" serve --port "$port" --rate-per-address 0 --rate-per-token 0 --guests-per-address 0 "$@" \
    >>"$rig_dir/$name.log" 2>&1 &
  rig_pids[$name]=$!
  local i
  for i in $(seq 1 200); do
    curl -fsS "http://127.0.0.1:$port/v1/health" >/dev/null 2>&1 && return 0
    kill -0 "${rig_pids[$name]}" 2>/dev/null || { tail -5 "$rig_dir/$name.log" >&2; return 1; }
    sleep 0.05
  done
  return 1
}

# rig_worker NAME [ARGS]: a worker for bots' matches.
rig_worker() {
  local name="$1"; shift
  "$rig_server" worker --id "$name" --no-human-checks "$@" >>"$rig_dir/$name.log" 2>&1 &
  rig_pids[$name]=$!
}

rig_stop() {  # rig_stop NAME [SIGNAL]
  local pid="${rig_pids[$1]:-}"
  [ -n "$pid" ] || return 0
  kill "-${2:-TERM}" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset "rig_pids[$1]"
}

rig_cleanup() {
  local n
  for n in "${!rig_pids[@]}"; do rig_stop "$n"; done
  [ -n "${rig_pgdata:-}" ] && rig_pg_stop immediate
  [ -n "${rig_dir:-}" ] && [ "${RIG_KEEP:-0}" != 1 ] && rm -rf "$rig_dir"
  return 0
}

# rig_tournament FEE: a leaderboard on one shared seed, open a day, as many attempts as allowed; prints its id.
rig_tournament() {
  local fee="$1" prizes=()
  [ "$fee" -gt 0 ] && prizes=(--prizes 5000,3000,2000)
  "$rig_server" admin create-tournament --name "Load $(date +%s%N)" --format leaderboard --fee "$fee" "${prizes[@]}" \
    --seed-policy shared --max-attempts 1000 --hours 24 | python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])'
}

# rig_record TOURNAMENT N: N matches of the tournament's seed by the bot (each with choices of its own),
# under the load generator's placeholder match id; writes $rig_dir/logs/manifest ("SCORE FILE" lines).
rig_record() {
  local seed n="$2"
  seed="$(rig_psql "SELECT shared_seed FROM tournaments WHERE id = $1")"
  mkdir -p "$rig_dir/logs"
  seq 1 "$n" | xargs -P 6 -I{} sh -c "'$rig_game' --headless --autoplay --seed '$seed' --autoplay-seed {} \
    --match-id LOADGENMATCHPLACEHOLDER --data-dir '$rig_dir/logs/data{}' --record '$rig_dir/logs/{}.jsonl' >/dev/null 2>&1"
  : >"$rig_dir/logs/manifest"
  local i
  for i in $(seq 1 "$n"); do
    rm -rf "$rig_dir/logs/data$i"
    echo "$("$rig_game" --verify "$rig_dir/logs/$i.jsonl" 2>/dev/null | head -1 | python3 -c 'import json,sys; print(json.load(sys.stdin)["score"])') $i.jsonl" \
      >>"$rig_dir/logs/manifest"
  done
}

# rig_verify_rate [PASSES]: matches per second of `tessaroo --verify` alone, one at a time, over the
# recorded logs (about 100 runs a pass; the mean over the passes).
rig_verify_rate() {
  python3 - "$rig_game" "$rig_dir/logs" "${1:-1}" <<'PY'
import subprocess, sys, time, os
game, d, passes = sys.argv[1], sys.argv[2], int(sys.argv[3])
logs = [os.path.join(d, l.split()[1]) for l in open(os.path.join(d, "manifest"))]
rounds = max(1, 100 // len(logs))
t = time.perf_counter()
for _ in range(passes * rounds):
    for l in logs: subprocess.run([game, "--verify", l], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print(f"{passes * rounds * len(logs) / (time.perf_counter() - t):.2f}")
PY
}

rig_backlog() { rig_psql "SELECT count(*) FROM jobs WHERE state <> 'done'"; }

#!/usr/bin/env bash
# A standard load on tessaroo-server on this machine, printed as one table: simulated players loop sign-in,
# join, start, running scores, submit and result polling on a leaderboard with one shared seed (logs the
# game's bot recorded beforehand, each submission's header naming its own ticket's match), while the
# workers verify at full speed. Submissions are made at once, faster than real time: the server flags
# those matches (faster_than_real_time) and verifies them all the same, which is what the throughput
# counts. Then PostgreSQL's pgbench (TPC-B-like) with as many clients on the same cluster, and optionally
# the workers' throughput at several counts against the game's `--verify` alone.
#
# Usage: scripts/server-load.sh [--players N] [--seconds S] [--serves K] [--workers W] [--threads T]
#          [--bad-share F] [--logs L] [--play-seconds S] [--no-pgbench] [--scaling 1,2,4,8] [--no-build]
#   --players N     simulated players (default 1000)       --seconds S   measured run (default 30)
#   --serves K      `serve` processes, players spread over them (default 1)
#   --workers W     verification workers (default: cores / 2)
#   --threads T     request threads of each serve (default 16)
#   --bad-share F   share of submissions claiming a score the replay does not give (default 0.05)
#   --backlog B     matches queued before the run, so that the workers verify at full speed throughout
#                   (default: 1000 per worker)
#   --scaling LIST  also: a queue of matches drained by each count of workers, beside W x `tessaroo --verify`
set -euo pipefail
cd "$(dirname "$0")/.."

players=1000 seconds=30 serves=1 workers=$(( $(nproc) / 2 )) threads=16 bad=0.05 nlogs=24 play=0 pgbench=1 scaling="" build=1 backlog=""
while [ $# -gt 0 ]; do
  case "$1" in
    --players) players="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --serves) serves="$2"; shift 2 ;;
    --workers) workers="$2"; shift 2 ;;
    --threads) threads="$2"; shift 2 ;;
    --bad-share) bad="$2"; shift 2 ;;
    --logs) nlogs="$2"; shift 2 ;;
    --play-seconds) play="$2"; shift 2 ;;
    --no-pgbench) pgbench=0; shift ;;
    --scaling) scaling="$2"; shift 2 ;;
    --backlog) backlog="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "server-load.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
for v in "$players" "$serves" "$workers" "$threads" "$nlogs"; do
  case "$v" in ''|*[!0-9]*) echo "server-load.sh: counts are whole numbers" >&2; exit 2 ;; esac
done

if [ "$build" = 1 ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j 6 --target tessaroo-server tessaroo tessaroo-loadgen >/dev/null
fi
. bench/server_rig.sh
trap rig_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
ulimit -n 65536 2>/dev/null || true

rig_cluster "$(mktemp -d /tmp/tess-load-XXXXXX)" $(( players + serves * (threads + 2) + workers * 2 + 50 ))
tournament="$(rig_tournament 0)"
rig_record "$tournament" "$nlogs"
ports=() watch=()
for k in $(seq 1 "$serves"); do
  port="$(rig_free_port)"
  rig_serve "serve$k" "$port" --threads "$threads"
  ports+=(--port "$port")
  watch+=(--watch "serve=${rig_pids[serve$k]}")
done
watch+=(--watch "postgres=$(rig_pg_pid)")
# The players are made first (each password's hash takes a while), then the queue is filled, then the
# workers start with the measured run, so that they verify at full speed through it.
password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')" prefix="load$(date +%s)-"
"$rig_loadgen" "${ports[@]}" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players "$players" \
  --name-prefix "$prefix" --password "$password" --enrol-only
[ -n "$backlog" ] || backlog=$(( workers * 1000 ))
if [ "$backlog" -gt 0 ]; then
  "$rig_loadgen" "${ports[@]}" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players 100 --no-poll --sign-in-once \
    --rounds $(( (backlog + 99) / 100 )) --seconds 600 --score-reports 0 --name-prefix "fill$(date +%s)-" >/dev/null
fi
for k in $(seq 1 "$workers"); do
  rig_worker "worker$k"
  watch+=(--watch "workers=${rig_pids[worker$k]}")
done


echo "== $players players, $serves serve ($threads threads each), $workers workers, ${seconds}s, bad share $bad, $(nproc) cores"
"$rig_loadgen" "${ports[@]}" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players "$players" \
  --seconds "$seconds" --bad-share "$bad" --play-seconds "$play" --database "$TESSAROO_DATABASE_URL" "${watch[@]}" \
  --json "$rig_dir/load.json" --password "$password" --name-prefix "$prefix" --enrolled
# Tokens are never logged: no line of the servers', workers' or PostgreSQL's logs holds the players'
# password, an Authorization header's value or anything of a session token's shape (43 base64url
# characters on their own; digests are longer hex).
leaks="$(cat "$rig_dir"/serve*.log "$rig_dir"/worker*.log "$rig_dir"/postgres.log 2>/dev/null |
  grep -c -E -e "$password" -e Bearer -e '(^|[^A-Za-z0-9_-])[A-Za-z0-9_-]{43}([^A-Za-z0-9_-]|$)' || true)"
echo "log lines holding the password, a bearer token or a token-shaped string: $leaks"

if [ -n "$scaling" ]; then
  # From an empty queue: what the load left is verified first.
  while [ "$(rig_backlog)" != 0 ]; do sleep 0.2; done
  for k in $(seq 1 "$workers"); do rig_stop "worker$k"; done
  echo "== workers' throughput beside W x tessaroo --verify alone (each measured just before its row; the rate"
  echo "   counts from the first verdict to the last, so the workers' start is left out)"
  printf '%-8s %10s %12s %14s %8s\n' workers queued "matches/s" "W x --verify" ratio
  for w in ${scaling//,/ }; do
    queued=$(( w * 200 ))
    first="$(rig_psql "SELECT coalesce(max(id), 0) FROM jobs")"
    "$rig_loadgen" "${ports[@]}" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players 50 --no-poll --sign-in-once \
      --rounds $(( (queued + 49) / 50 )) --seconds 600 --score-reports 0 >/dev/null
    queued="$(rig_backlog)"
    one="$(rig_verify_rate)"
    for k in $(seq 1 "$w"); do rig_worker "scale$k"; done
    while [ "$(rig_backlog)" != 0 ]; do sleep 0.05; done
    for k in $(seq 1 "$w"); do rig_stop "scale$k"; done
    rate="$(rig_psql "SELECT (count(*) - 1) / extract(epoch FROM max(finished_at) - min(finished_at)) FROM jobs WHERE id > $first")"
    python3 -c 'import sys; w,n,r,one=int(sys.argv[1]),int(sys.argv[2]),float(sys.argv[3]),float(sys.argv[4]); print(f"{w:<8d} {n:10d} {r:12.1f} {w*one:14.1f} {r/(w*one):8.3f}")' \
      "$w" "$queued" "$rate" "$one"
  done
  watch=()
  for k in $(seq 1 "$serves"); do watch+=(--watch "serve=${rig_pids[serve$k]}"); done
  for k in $(seq 1 "$workers"); do
    rig_worker "worker$k"
    watch+=(--watch "workers=${rig_pids[worker$k]}")
  done
  watch+=(--watch "postgres=$(rig_pg_pid)")
fi

if [ "$pgbench" = 1 ]; then
  # Submissions as fast as the same number of clients can make them (signed in once, no polling, no
  # running scores), the workers verifying beside them; then pgbench with as many clients.
  echo "== submissions at full speed: $players clients, ${seconds}s"
  "$rig_loadgen" "${ports[@]}" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players "$players" \
    --seconds "$seconds" --sign-in-once --no-poll --score-reports 0 --database "$TESSAROO_DATABASE_URL" "${watch[@]}" \
    --json "$rig_dir/submit.json" --name-prefix "$prefix" --password "$password" --enrolled | grep -E '^(players|join|start|submit|submissions|errors|CPU)'
  sub_rate="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["submissionsPerSecond"])' "$rig_dir/submit.json")"
  "${rig_as_pg[@]}" "$rig_pg_bin/createdb" -h "$rig_dir" -U tessaroo pgbench
  "${rig_as_pg[@]}" "$rig_pg_bin/pgbench" -h "$rig_dir" -U tessaroo -i -q -s 10 pgbench >/dev/null 2>&1
  tps="$("${rig_as_pg[@]}" "$rig_pg_bin/pgbench" -h "$rig_dir" -U tessaroo -n -c "$players" -j 6 -T "$seconds" pgbench 2>/dev/null |
         sed -n 's/^tps = \([0-9.]*\).*/\1/p' | head -1)"
  python3 -c 'import sys; s,t=float(sys.argv[1]),float(sys.argv[2]); print(f"pgbench TPC-B-like, {sys.argv[3]} clients, same cluster: {t:.1f} tps; submissions {s:.2f}/s = {s/t:.3f} of it (goal >= 0.5)")' \
    "$sub_rate" "$tps" "$players"
fi


#!/usr/bin/env bash
# A standard load on tessaroo-server on this machine, printed as one table: simulated players loop the
# lobby (GET /v1/me with the session they keep; a share of rounds signs in by password instead), join,
# start, running scores, submit and result polling on a leaderboard with one shared seed (logs the
# game's bot recorded beforehand, each submission's header naming its own ticket's match), while the
# workers verify at full speed. Submissions are made at once, faster than real time: the server flags
# those matches (faster_than_real_time) and verifies them all the same, which is what the throughput
# counts. Then PostgreSQL's pgbench (TPC-B-like) with as many clients on the same cluster, optionally the
# workers' throughput at several counts against the game's `--verify` alone, and optionally the same load
# again on two `serve` processes and four workers. It ends with every figure beside its limit.
#
# Usage: scripts/server-load.sh [--all] [--players N] [--seconds S] [--serves K] [--workers W] [--threads T]
#          [--bad-share F] [--password-share F] [--ramp S] [--logs L] [--play-seconds S] [--backlog B]
#          [--no-pgbench] [--scaling 1,2,4,8] [--scaling-reps R] [--split] [--no-build]
#   --all           everything: --scaling 1,2,4,8 and --split
#   --players N     simulated players (default 1000)       --seconds S   measured run (default 30)
#   --serves K      `serve` processes, players spread over them (default 1)
#   --workers W     verification workers (default: cores / 2)
#   --threads T     request threads of each serve (default 16)
#   --bad-share F   share of submissions claiming a score the replay does not give (default 0.05)
#   --password-share F  share of rounds signing in by name and password (default 0.05)
#   --ramp S        players' first rounds spread over S seconds, as players arrive (default 2)
#   --backlog B     matches queued before the run, so that the workers verify at full speed throughout
#                   (default: 1000 per worker)
#   --scaling LIST  also: a queue of matches drained by each count of workers, beside W x `tessaroo --verify`
#                   measured just before and just after it (the mean of the two); --scaling-reps R times each
#   --split         also: the standard load again on 2 `serve` processes and 4 workers, one database
set -euo pipefail
cd "$(dirname "$0")/.."

players=1000 seconds=30 serves=1 workers=$(( $(nproc) / 2 )) threads=16 bad=0.05 nlogs=24 play=0 pgbench=1 scaling=""
fills=0 build=1 backlog="" ramp=2 pwshare=0.05 reps=2 split=0
while [ $# -gt 0 ]; do
  case "$1" in
    --all) scaling=1,2,4,8; split=1; shift ;;
    --players) players="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --serves) serves="$2"; shift 2 ;;
    --workers) workers="$2"; shift 2 ;;
    --threads) threads="$2"; shift 2 ;;
    --bad-share) bad="$2"; shift 2 ;;
    --password-share) pwshare="$2"; shift 2 ;;
    --ramp) ramp="$2"; shift 2 ;;
    --logs) nlogs="$2"; shift 2 ;;
    --play-seconds) play="$2"; shift 2 ;;
    --no-pgbench) pgbench=0; shift ;;
    --scaling) scaling="$2"; shift 2 ;;
    --scaling-reps) reps="$2"; shift 2 ;;
    --split) split=1; shift ;;
    --backlog) backlog="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,28p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "server-load.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
for v in "$players" "$serves" "$workers" "$threads" "$nlogs" "$reps"; do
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

most_serves=$(( split == 1 && serves < 2 ? 2 : serves ))
rig_cluster "$(mktemp -d /tmp/tess-load-XXXXXX)" $(( players + most_serves * (threads + 2) + (workers > 8 ? workers : 8) * 2 + 50 ))
summary="$rig_dir/summary.tsv"
: >"$summary"
load_average() { cut -d' ' -f1 /proc/loadavg; }  # the last minute's
# row FIGURE MEASURED LIMIT MET LOAD: one line of the closing table.
row() { printf '%s\t%s\t%s\t%s\t%s\n' "$@" >>"$summary"; }

tournament="$(rig_tournament 0)"
rig_record "$tournament" "$nlogs"
password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')" prefix="load$(date +%s)-"
ports=()

# start_serves K: K `serve` processes; sets ports.
start_serves() {
  local k port
  ports=()
  for k in $(seq 1 "$1"); do
    port="$(rig_free_port)"
    rig_serve "serve$k" "$port" --threads "$threads"
    ports+=(--port "$port")
  done
}
stop_serves() { local k; for k in $(seq 1 "$1"); do rig_stop "serve$k"; done; }
start_workers() { local k; for k in $(seq 1 "$1"); do rig_worker "worker$k"; done; }
stop_workers() { local k; for k in $(seq 1 "$1"); do rig_stop "worker$k"; done; }
# watch_args K W: the loadgen's --watch flags for K serves, W workers and PostgreSQL.
watch_args() {
  local k
  watch=()
  for k in $(seq 1 "$1"); do watch+=(--watch "serve=${rig_pids[serve$k]}"); done
  for k in $(seq 1 "$2"); do watch+=(--watch "workers=${rig_pids[worker$k]}"); done
  watch+=(--watch "postgres=$(rig_pg_pid)")
}
# fill N: N matches submitted and queued by other players, not polled.
fill() {
  [ "$1" -gt 0 ] || return 0
  "$rig_loadgen" "${ports[@]}" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players 100 --no-poll --sign-in-once \
    --rounds $(( ($1 + 99) / 100 )) --seconds 600 --score-reports 0 --name-prefix "f$(date +%s)$(( ++fills ))-" >/dev/null
}

# standard K W LABEL: the standard load on K serves and W workers, the queue filled first so that the
# workers verify at full speed throughout; its figures go to the closing table.
standard() {
  local k="$1" w="$2" label="$3" before after
  fill "${backlog:-$(( w * 1000 ))}"
  start_workers "$w"
  watch_args "$k" "$w"
  before="$(load_average)"
  echo "== $label: $players players, $k serve ($threads threads each), $w workers, ${seconds}s, bad share $bad," \
    "password sign-ins $pwshare of rounds, first rounds over ${ramp}s, $(nproc) cores, load average $before"
  "$rig_loadgen" "${ports[@]}" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players "$players" \
    --seconds "$seconds" --bad-share "$bad" --play-seconds "$play" --database "$TESSAROO_DATABASE_URL" "${watch[@]}" \
    --json "$rig_dir/load-$label.json" --password "$password" --name-prefix "$prefix" --enrolled \
    --password-share "$pwshare" --ramp-seconds "$ramp"
  after="$(load_average)"
  echo "load average after: $after"
  python3 - "$rig_dir/load-$label.json" "$label" "$k" "$w" "$before / $after" "$players" >>"$summary" <<'PY'
import json, sys
r = json.load(open(sys.argv[1])); label, k, w, load, n = sys.argv[2:7]
shape = f"{n} players, {k} serve, {w} workers, {r.get('verifiedPerSecond', 0):.0f} verified/s"
for e, s in sorted(r["endpoints"].items()):
    print(f"{label}: p99 {e} ({shape})\t{s['p99']:.1f} ms\t50 ms\t{'yes' if s['p99'] <= 50 else 'no'}\t{load}")
print(f"{label}: requests/s ({shape})\t{r['requestsPerSecond']:.0f}\t-\t-\t{load}")
PY
  stop_workers "$w"
}

start_serves "$serves"
# The players are made first (each password's hash takes a while), then the queue is filled, then the
# workers start with the measured run, so that they verify at full speed through it.
"$rig_loadgen" "${ports[@]}" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players "$players" \
  --name-prefix "$prefix" --password "$password" --enrol-only
standard "$serves" "$workers" standard
# Tokens are never logged: no line of the servers', workers' or PostgreSQL's logs holds the players'
# password, an Authorization header's value or anything of a session token's shape (43 base64url
# characters on their own; digests are longer hex).
leaks="$(cat "$rig_dir"/serve*.log "$rig_dir"/worker*.log "$rig_dir"/postgres.log 2>/dev/null |
  grep -c -E -e "$password" -e Bearer -e '(^|[^A-Za-z0-9_-])[A-Za-z0-9_-]{43}([^A-Za-z0-9_-]|$)' || true)"
echo "log lines holding the password, a bearer token or a token-shaped string: $leaks"
row "log lines holding the password, a bearer token or a token-shaped string" "$leaks" 0 "$([ "$leaks" = 0 ] && echo yes || echo no)" "-"

if [ "$pgbench" = 1 ]; then
  # Submissions as fast as the same number of clients can make them (signed in once, no lobby, no
  # polling, no running scores), the workers verifying beside them; then pgbench with as many clients.
  start_workers "$workers"
  watch_args "$serves" "$workers"
  before="$(load_average)"
  echo "== submissions at full speed: $players clients, ${seconds}s, load average $before"
  "$rig_loadgen" "${ports[@]}" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players "$players" \
    --seconds "$seconds" --sign-in-once --no-poll --score-reports 0 --database "$TESSAROO_DATABASE_URL" "${watch[@]}" \
    --json "$rig_dir/submit.json" --name-prefix "$prefix" --password "$password" --enrolled | grep -E '^(players|join|start|submit|submissions|errors|CPU)'
  stop_workers "$workers"
  sub_rate="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["submissionsPerSecond"])' "$rig_dir/submit.json")"
  "${rig_as_pg[@]}" "$rig_pg_bin/createdb" -h "$rig_dir" -U tessaroo pgbench
  "${rig_as_pg[@]}" "$rig_pg_bin/pgbench" -h "$rig_dir" -U tessaroo -i -q -s 10 pgbench >/dev/null 2>&1
  tps="$("${rig_as_pg[@]}" "$rig_pg_bin/pgbench" -h "$rig_dir" -U tessaroo -n -c "$players" -j 6 -T "$seconds" pgbench 2>/dev/null |
         sed -n 's/^tps = \([0-9.]*\).*/\1/p' | head -1)"
  after="$(load_average)"
  python3 - "$sub_rate" "$tps" "$players" "$before / $after" "$summary" <<'PY'
import sys
s, t, n, load, out = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
print(f"pgbench TPC-B-like, {n} clients, same cluster: {t:.1f} tps; submissions {s:.2f}/s = {s/t:.3f} of it (goal >= 0.5)")
with open(out, "a") as f:
    f.write(f"submissions/s, {n} clients at full speed\t{s:.0f} ({s/t:.3f} of pgbench)\t0.5 x pgbench {t:.0f} tps = {0.5*t:.0f}\t"
            f"{'yes' if s >= 0.5 * t else 'no'}\t{load}\n")
PY
fi

if [ -n "$scaling" ]; then
  # From an empty queue: each count of workers drains a queue of its own, with `--verify` alone on the
  # same logs measured just before and just after it, so that both see the same state of the machine.
  echo "== workers' throughput beside W x tessaroo --verify alone (the rate counts from the first verdict to"
  echo "   the last, so the workers' start is left out)"
  start_workers "$workers"
  while [ "$(rig_backlog)" != 0 ]; do sleep 0.2; done
  stop_workers "$workers"
  printf '%-8s %8s %12s %12s %12s %14s %8s\n' workers queued "matches/s" "--verify" "after" "W x mean" ratio
  for w in ${scaling//,/ }; do
    for rep in $(seq 1 "$reps"); do
      first="$(rig_psql "SELECT coalesce(max(id), 0) FROM jobs")"
      fill $(( w * 200 ))
      queued="$(rig_backlog)"
      before="$(load_average)"
      one="$(rig_verify_rate)"
      for k in $(seq 1 "$w"); do rig_worker "scale$k"; done
      while [ "$(rig_backlog)" != 0 ]; do sleep 0.05; done
      for k in $(seq 1 "$w"); do rig_stop "scale$k"; done
      again="$(rig_verify_rate)"
      after="$(load_average)"
      rate="$(rig_psql "SELECT (count(*) - 1) / extract(epoch FROM max(finished_at) - min(finished_at)) FROM jobs WHERE id > $first")"
      python3 - "$w" "$queued" "$rate" "$one" "$again" "$before / $after" "$summary" <<'PY'
import sys
w, n, r, one, again = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
load, out = sys.argv[6], sys.argv[7]
base = w * (one + again) / 2
print(f"{w:<8d} {n:8d} {r:12.1f} {one:12.1f} {again:12.1f} {base:14.1f} {r/base:8.3f}")
with open(out, "a") as f:
    f.write(f"verified/s, {w} workers\t{r:.1f} ({r/base:.3f} of W x --verify)\t0.9 x {w} x {(one+again)/2:.1f} = {0.9*base:.1f}\t"
            f"{'yes' if r >= 0.9 * base else 'no'}\t{load}\n")
PY
    done
  done
fi

if [ "$split" = 1 ]; then
  # The shape that scales past one machine: two `serve` processes and four workers on one database,
  # the players spread over both servers.
  stop_serves "$serves"
  start_serves 2
  standard 2 4 split
fi

echo "== every figure beside its limit, measured in this run (the machine's load average over a minute, at the start / end)"
python3 - "$summary" <<'PY'
import sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
head = ["figure", "measured", "limit (same run)", "met", "load average"]
widths = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
for r in [head] + rows:
    print("  ".join(c.ljust(widths[i]) for i, c in enumerate(r)).rstrip())
PY

#!/usr/bin/env bash
# Kill test of tessaroo-server under load: simulated players play a paid leaderboard (every join moves an
# entry fee) while, N times at random moments, `kill -9` ends the API server, a worker or PostgreSQL
# itself, which is then started again (PostgreSQL recovering from its crash). Then the load stops, the
# queue drains and the books are checked: every acknowledged submission is stored, with its log, and has
# exactly one verdict; `admin check` finds nothing (transfers balanced and none missing, wallets equal to
# their entries, all accounts together hold what was deposited, every job finished or claimable, no
# match stuck).
#
# Then, with --refuse S, the database stops taking connections for S seconds, and with --disk-full the
# filesystem under it (a tmpfs of its own, 256 MiB) fills up: meanwhile the server must answer 503
# with its error (never a 500), and afterwards come back by itself, nothing lost.
#
# Usage: scripts/server-killtest.sh N [--players P] [--gap MIN-MAX] [--workers W] [--refuse S] [--disk-full] [--no-build]
#   N              kills (the three kinds in turn, at random moments)
#   --players P    simulated players (default 40)
#   --gap A-B      seconds between kills, drawn at random (default 2-6)
# Exits 1 when a check fails; prints the kills of each kind and the problems found.
set -euo pipefail
cd "$(dirname "$0")/.."

kills="${1:-}"
case "$kills" in ''|*[!0-9]*) echo "usage: scripts/server-killtest.sh N [options] (see --help)" >&2; exit 2 ;; esac
shift
players=40 gap=2-6 workers=2 build=1 refuse=0 disk_full=0
while [ $# -gt 0 ]; do
  case "$1" in
    --players) players="$2"; shift 2 ;;
    --gap) gap="$2"; shift 2 ;;
    --workers) workers="$2"; shift 2 ;;
    --refuse) refuse="$2"; shift 2 ;;
    --disk-full) disk_full=1; shift ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "server-killtest.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
gap_min="${gap%-*}" gap_max="${gap#*-}"

if [ "$build" = 1 ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j 6 --target tessaroo-server tessaroo tessaroo-loadgen >/dev/null
fi
. bench/server_rig.sh
problems=0
fail() { echo "FAIL: $*" >&2; problems=$(( problems + 1 )); }
folder="$(mktemp -d /tmp/tess-kill-XXXXXX)"
disk=""
cleanup() {
  rig_cleanup
  if [ -n "$disk" ]; then umount "$disk" 2>/dev/null || true; rmdir "$disk" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if [ "$disk_full" = 1 ]; then
  disk="$(mktemp -d /tmp/tess-kill-disk-XXXXXX)"
  if mount -t tmpfs -o size=256m,mode=700 tmpfs "$disk" 2>/dev/null; then
    export RIG_PGDATA="$disk"
  else
    echo "the full-disk phase is skipped: no tmpfs can be mounted here" >&2
    rmdir "$disk"; disk="" disk_full=0
  fi
fi
rig_cluster "$folder" $(( players + 100 ))
tournament="$(rig_tournament 1)"
rig_record "$tournament" 8
port="$(rig_free_port)"
rig_serve serve "$port" --threads 8 --password-slots 4
for k in $(seq 1 "$workers"); do rig_worker "worker$k" --lease-seconds 5; done

prefix="kill$(date +%s)-" password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
"$rig_loadgen" --port "$port" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players "$players" \
  --name-prefix "$prefix" --password "$password" --enrol-only
deposit=1000000
for i in $(seq 0 $(( players - 1 ))); do
  echo "$prefix$i"
done | xargs -P 6 -I{} "$rig_server" admin credit {} "$deposit" --transfer-id "deposit:{}" >/dev/null

# Long enough for every kill; the load is stopped once the last kill has recovered.
run_seconds=$(( kills * gap_max + 30 + (refuse > 0 ? refuse + 90 : 0) + disk_full * 120 ))
"$rig_loadgen" --port "$port" --tournament "$tournament" --logs "$rig_dir/logs/manifest" --players "$players" \
  --name-prefix "$prefix" --password "$password" --enrolled --seconds "$run_seconds" --retries 120 --poll-ms 200 \
  --score-reports 1 --bad-share 0.1 --acks "$rig_dir/acks" --json "$rig_dir/load.json" >"$rig_dir/load.txt" 2>&1 &
load=$!

declare -A done_kills=([serve]=0 [worker]=0 [postgres]=0)
kinds=(serve worker postgres)
offset=$(( RANDOM % 3 ))
for n in $(seq 1 "$kills"); do
  sleep "$(python3 -c "import random; print(round(random.uniform($gap_min, $gap_max), 2))")"
  kind="${kinds[$(( (n + offset) % 3 ))]}"
  case "$kind" in
    serve)
      rig_stop serve KILL
      rig_serve serve "$port" --threads 8 --password-slots 4 ;;
    worker)
      w="worker$(( RANDOM % workers + 1 ))"
      rig_stop "$w" KILL
      rig_worker "$w" --lease-seconds 5 ;;
    postgres)
      rig_pg_kill9
      rig_pg_start ;;
  esac
  done_kills[$kind]=$(( done_kills[$kind] + 1 ))
  echo "kill $n: $kind" >&2
done
sleep 5

# What a client gets from `serve` while the database is out of reach: 503 with the error code, or 2xx.
probe() {  # probe WHAT: fails on anything but 503 "unavailable" (or 200 when allowed)
  local code body
  body="$(curl -s -m 10 -w '\n%{http_code}' "http://127.0.0.1:$port$2")" || true
  code="${body##*$'\n'}"
  body="${body%$'\n'*}"
  case "$code" in
    503) grep -q '"unavailable"' <<<"$body" || fail "$1: 503 without the unavailable error: $body" ;;
    200) [ "${3:-}" = ok ] || fail "$1: answered 200 while the database was out of reach" ;;
    *) fail "$1: answered $code: $body" ;;
  esac
}
back() {  # back WHAT: the server answers health 200 again within 60 s, by itself
  local i
  for i in $(seq 1 300); do
    [ "$(curl -s -m 5 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/v1/health")" = 200 ] && return 0
    sleep 0.2
  done
  fail "$1: the server did not come back by itself within 60 s"
}
if [ "$refuse" -gt 0 ]; then
  echo "the database refuses connections for ${refuse}s" >&2
  from=$(wc -l <"$rig_dir/serve.log")
  rig_pg_stop fast
  probe "database stopped, health" /v1/health
  probe "database stopped, tournaments" /v1/tournaments
  sleep "$refuse"
  probe "database stopped ${refuse}s, tournaments" /v1/tournaments
  rig_pg_start
  back "after the database refused connections"
  out="$(tail -n +"$from" "$rig_dir/serve.log")"
  grep -q ' 500 ' <<<"$out" && fail "serve answered 500 while the database refused connections: $(grep -m3 ' 500 ' <<<"$out")"
  echo "while the database refused connections: $(grep -v /v1/sessions <<<"$out" | grep -c ' 503 ' || true) answers 503" >&2
fi
if [ "$disk_full" = 1 ]; then
  echo "the database's filesystem fills up" >&2
  from=$(wc -l <"$rig_dir/serve.log")
  dd if=/dev/zero of="$disk/filler" bs=1M 2>/dev/null || true
  sleep 8
  probe "disk full, tournaments" /v1/tournaments ok
  full="$(tail -n +"$from" "$rig_dir/serve.log")"
  grep -q ' 500 ' <<<"$full" && fail "serve answered 500 while the disk was full: $(grep -m3 ' 500 ' <<<"$full")"
  rm -f "$disk/filler"
  # PostgreSQL may have stopped at the failed WAL write; it is started again as an operator would.
  [ -n "$(rig_pg_pid)" ] && kill -0 "$(rig_pg_pid)" 2>/dev/null || { echo "PostgreSQL stopped on the full disk; starting it" >&2; rig_pg_start; }
  back "after the disk was freed"
  echo "while the disk was full: $(grep -v /v1/sessions <<<"$full" | grep -c ' 503 ' || true) answers 503, $(grep -c ' 20[0-9] ' <<<"$full" || true) answers 2xx" >&2
fi
kill -TERM "$load" 2>/dev/null || true
wait "$load" || true

# Drain: lapsed leases come back to the queue (5 s), the workers verify what is left.
for _ in $(seq 1 600); do
  [ "$(rig_backlog)" = 0 ] && break
  sleep 0.2
done
"$rig_server" admin sweep >/dev/null

acked=$(wc -l <"$rig_dir/acks" || echo 0)
rig_psql "CREATE TABLE acks (match_id bigint, kind text)"
rig_psql "COPY acks FROM STDIN WITH (DELIMITER ' ')" <"$rig_dir/acks" 2>/dev/null ||
  "${rig_as_pg[@]}" "$rig_pg_bin/psql" -h "$rig_dir" -U tessaroo -d tessaroo -qc "\\copy acks FROM '$rig_dir/acks' WITH (DELIMITER ' ')"
check() {  # check DESCRIPTION SQL-COUNTING-FAULTS
  local n
  n="$(rig_psql "$2")"
  [ "$n" = 0 ] || fail "$n $1"
}
check "acknowledged submissions not stored with their log" \
  "SELECT count(*) FROM acks a LEFT JOIN match_logs l ON l.match_id = a.match_id LEFT JOIN matches m ON m.id = a.match_id
   WHERE l.match_id IS NULL OR m.submitted_at IS NULL"
check "acknowledged submissions without exactly one verdict" \
  "SELECT count(*) FROM acks a WHERE (SELECT count(*) FROM audit_log v WHERE v.match_id = a.match_id AND v.action = 'verdict') <> 1"
check "acknowledged submissions whose job is not done" \
  "SELECT count(*) FROM acks a LEFT JOIN jobs j ON j.match_id = a.match_id WHERE j.state IS DISTINCT FROM 'done'"
check "wrong scores not flagged" \
  "SELECT count(*) FROM acks a JOIN matches m ON m.id = a.match_id WHERE a.kind = 'bad' AND m.state <> 'flagged'"
check "players whose wallet and entries do not add up to the deposit" \
  "SELECT count(*) FROM players p JOIN accounts a ON a.kind = 'wallet' AND a.owner = p.id
   WHERE p.name LIKE '$prefix%' AND a.balance + (SELECT coalesce(sum(entry_fee), 0) FROM matches m WHERE m.player_id = p.id) <> $deposit"
"$rig_server" admin check >"$rig_dir/check.json" || fail "admin check: $(cat "$rig_dir/check.json")"
cat "$rig_dir/load.txt" | grep -E '^(players|submissions|errors)' || true
echo "kills: $kills (serve ${done_kills[serve]}, worker ${done_kills[worker]}, postgres ${done_kills[postgres]}); acknowledged submissions: $acked; failed checks: $problems"
[ "$problems" = 0 ]

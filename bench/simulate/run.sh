#!/usr/bin/env bash
# Many stations answering at once (quorinthctl simulate) on the demonstration content, on a
# SQLite file or on a private PostgreSQL cluster, with the machine's load and memory sampled
# while it runs.
#
#   bench/simulate/run.sh BUILD_DIR file   STATIONS [MINUTES] [ANSWER_EVERY] [SIMULATE OPTIONS...]
#   bench/simulate/run.sh BUILD_DIR server STATIONS [MINUTES] [ANSWER_EVERY] [SIMULATE OPTIONS...]
#   bench/simulate/run.sh BUILD_DIR pooler STATIONS [MINUTES] [ANSWER_EVERY] [SIMULATE OPTIONS...]
#
# MINUTES defaults to 1, ANSWER_EVERY (seconds) to 5; further arguments go to simulate (for
# example --cut-off 60:180). The server run starts its own cluster
# (scripts/private-postgres.sh, max_connections sized for the stations) in a temporary folder
# and stops it at the end; "pooler" puts pgbouncer in transaction mode in front of it
# (POOL_SIZE server connections, default 20) and runs the stations as a login of the station
# role through it, the final check as the database's owner directly. Prints the simulator's report, then the lowest available memory
# (and how far below the start it went) and the highest one-minute load.
#
# RESTART_AT=SECONDS (server and pooler): the cluster is restarted (scripts/private-postgres.sh
# restart: fast shutdown, started again with the same options) that many seconds after simulate
# starts, in the background; pgbouncer stays up. A line says when the restart was done.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
usage="usage: run.sh BUILD_DIR file|server|pooler STATIONS [MINUTES] [ANSWER_EVERY] [SIMULATE OPTIONS...]"
bin="$(cd "${1:?$usage}" && pwd)/bin"
engine="${2:?$usage}"
stations="${3:?$usage}"
minutes="${4:-1}"
every="${5:-5}"
shift $(( $# < 5 ? $# : 5 ))
restart_at="${RESTART_AT:-}"
if [[ -n "$restart_at" ]]; then
  [[ "$restart_at" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "RESTART_AT must be a number of seconds" >&2; exit 2; }
  [[ "$engine" != file ]] || { echo "RESTART_AT needs the server or pooler engine" >&2; exit 2; }
fi
work="$(mktemp -d /tmp/quorinth-bench-XXXXXX)"
chmod 711 "$work" # the server runs as its own user (as root: "postgres") and must reach its folder
port=$((40000 + RANDOM % 10000))
cleanup() {
  kill "${sampler:-}" "${restarter:-}" 2>/dev/null || true
  "$root/scripts/private-pgbouncer.sh" stop "$work/pgbouncer"
  [[ "$engine" != file ]] && "$root/scripts/private-postgres.sh" stop "$work/pg" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
ulimit -n 65536 2>/dev/null || true
before=$(awk '/MemAvailable/ {print int($2/1024)}' /proc/meminfo)

case "$engine" in
  file)
    location="$work/db"
    "$bin/quorinthctl" demo "$location" >/dev/null
    ;;
  server)
    # A connection per station, a few for the tools; memory per connection stays small.
    "$root/scripts/private-postgres.sh" start "$work/pg" "$port" -c max_connections=$((stations + 50)) \
      -c shared_buffers=256MB -c work_mem=1MB
    eval "$("$root/scripts/private-postgres.sh" env "$work/pg")"
    psql "$QUORINTH_PG_BASE/postgres" -qc "CREATE DATABASE bench" >/dev/null
    location="$QUORINTH_PG_BASE/bench"
    "$bin/quorinthctl" demo "$location" >/dev/null
    ;;
  pooler)
    pool="${POOL_SIZE:-20}"
    "$root/scripts/private-postgres.sh" start "$work/pg" "$port" -c max_connections=$((pool * 2 + 50)) \
      -c shared_buffers=256MB -c work_mem=1MB
    eval "$("$root/scripts/private-postgres.sh" env "$work/pg")"
    secret() { head -c 18 /dev/urandom | base64 | tr -d '/+='; }
    owner_pw="$(secret)"; station_pw="$(secret)"; pooler_port=$((port + 1))
    (umask 077
     printf '127.0.0.1:%s:*:quorinth:%s\n127.0.0.1:%s:bench:bench_owner:%s\n127.0.0.1:%s:bench:bench_pc:%s\n' \
       "$port" "$PGPASSWORD" "$port" "$owner_pw" "$pooler_port" "$station_pw" > "$work/pgpass")
    export PGPASSFILE="$work/pgpass"; unset PGPASSWORD
    psql "$QUORINTH_PG_BASE/postgres" -qX -v ON_ERROR_STOP=1 -v pw="$owner_pw" >/dev/null <<'SQL'
CREATE ROLE bench_owner LOGIN CREATEROLE PASSWORD :'pw';
CREATE DATABASE bench OWNER bench_owner;
SQL
    verify="postgresql://bench_owner@127.0.0.1:$port/bench"
    "$bin/quorinthctl" demo "$verify" >/dev/null
    "$bin/quorinthctl" init "$verify" >/dev/null
    psql "$QUORINTH_PG_BASE/postgres" -qX -v ON_ERROR_STOP=1 -v pw="$station_pw" >/dev/null <<'SQL'
CREATE ROLE bench_pc LOGIN PASSWORD :'pw' IN ROLE bench_station;
SQL
    "$root/scripts/private-pgbouncer.sh" start "$work/pgbouncer" "$pooler_port" "$port" bench bench_pc "$station_pw" \
      "$pool" $((stations + 100))
    location="postgresql://bench_pc@127.0.0.1:$pooler_port/bench"
    set -- --verify "$verify" "$@"
    ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

# Every 2 s: available memory (MB) and the one-minute load; only /proc/meminfo and
# /proc/loadavg are read, so sampling costs nothing next to thousands of server processes.
available() { awk '/MemAvailable/ {print int($2/1024)}' /proc/meminfo; }
(
  set +e +o pipefail
  while sleep 2; do echo "$(available) $(cut -d' ' -f1 /proc/loadavg)"; done
) > "$work/samples" &
sampler=$!

echo "== $engine, $stations stations, answer every $every s, $minutes min ($(nproc) cores, $(awk '/MemTotal/ {print int($2/1048576)}' /proc/meminfo) GB, available before: ${before} MB)"
if [[ -n "$restart_at" ]]; then
  (
    sleep "$restart_at"
    started=$(date +%s.%N)
    "$root/scripts/private-postgres.sh" restart "$work/pg"
    took=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')
    echo "  server restarted $restart_at s after simulate started (the restart took $took s)"
  ) &
  restarter=$!
fi
status=0
"$bin/quorinthctl" simulate "$location" --stations "$stations" --minutes "$minutes" --answer-every "$every" "$@" || status=$?
kill "$sampler" 2>/dev/null || true
# A run shorter than RESTART_AT ends without the restart.
[[ -n "${restarter:-}" ]] && { kill "$restarter" 2>/dev/null && echo "  server not restarted: simulate ended first"; } || true
awk -v before="$before" 'NR==1 || $1<min {min=$1} $2>load {load=$2} END {
  printf "  machine: lowest available memory %d MB (%d MB below the start: server and stations), highest 1-min load %.2f\n", min, before-min, load }' "$work/samples"
exit $status

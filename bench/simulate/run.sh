#!/usr/bin/env bash
# Many stations answering at once (quorinthctl simulate) on the demonstration content, on a
# SQLite file or on a private PostgreSQL cluster, with the machine's load and memory sampled
# while it runs.
#
#   bench/simulate/run.sh BUILD_DIR file   STATIONS [MINUTES] [ANSWER_EVERY] [SIMULATE OPTIONS...]
#   bench/simulate/run.sh BUILD_DIR server STATIONS [MINUTES] [ANSWER_EVERY] [SIMULATE OPTIONS...]
#
# MINUTES defaults to 1, ANSWER_EVERY (seconds) to 5; further arguments go to simulate (for
# example --cut-off 60:180). The server run starts its own cluster
# (scripts/private-postgres.sh, max_connections sized for the stations) in a temporary folder
# and stops it at the end. Prints the simulator's report, then the lowest available memory
# (and how far below the start it went) and the highest one-minute load.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
usage="usage: run.sh BUILD_DIR file|server STATIONS [MINUTES] [ANSWER_EVERY] [SIMULATE OPTIONS...]"
bin="$(cd "${1:?$usage}" && pwd)/bin"
engine="${2:?$usage}"
stations="${3:?$usage}"
minutes="${4:-1}"
every="${5:-5}"
shift $(( $# < 5 ? $# : 5 ))
work="$(mktemp -d /tmp/quorinth-bench-XXXXXX)"
chmod 711 "$work" # the server runs as its own user (as root: "postgres") and must reach its folder
port=$((40000 + RANDOM % 10000))
cleanup() {
  kill "${sampler:-}" 2>/dev/null || true
  [[ "$engine" == server ]] && "$root/scripts/private-postgres.sh" stop "$work/pg" 2>/dev/null || true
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
status=0
"$bin/quorinthctl" simulate "$location" --stations "$stations" --minutes "$minutes" --answer-every "$every" "$@" || status=$?
kill "$sampler" 2>/dev/null || true
awk -v before="$before" 'NR==1 || $1<min {min=$1} $2>load {load=$2} END {
  printf "  machine: lowest available memory %d MB (%d MB below the start: server and stations), highest 1-min load %.2f\n", min, before-min, load }' "$work/samples"
exit $status

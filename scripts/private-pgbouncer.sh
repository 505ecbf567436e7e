#!/usr/bin/env bash
# A private pgbouncer in transaction mode in front of a private cluster (private-postgres.sh),
# in a folder of its own, for tests and benchmarks (as root it runs as the "postgres" user, since
# pgbouncer refuses to run as root).
#
#   scripts/private-pgbouncer.sh start DIR PORT SERVER_PORT DATABASE LOGIN PASSWORD [POOL_SIZE] [MAX_CLIENTS]
#       writes DIR/pgbouncer.ini and DIR/userlist.txt (LOGIN's PASSWORD, mode 600) and starts
#       pgbouncer on 127.0.0.1:PORT for DATABASE on 127.0.0.1:SERVER_PORT: transaction pooling,
#       POOL_SIZE server connections (20), MAX_CLIENTS clients (2000), its open-file limit raised
#       to the hard one (a descriptor per client). Returns once it accepts connections.
#   scripts/private-pgbouncer.sh stop DIR
set -euo pipefail
cmd="${1:?start|stop}"
dir="$(realpath -m "${2:?DIR}")"
case "$cmd" in
  start)
    port="${3:?PORT}" server_port="${4:?SERVER_PORT}" database="${5:?DATABASE}" login="${6:?LOGIN}"
    password="${7:?PASSWORD}" pool="${8:-20}" clients="${9:-2000}"
    command -v pgbouncer >/dev/null || { echo "pgbouncer not found (package pgbouncer)" >&2; exit 2; }
    mkdir -p "$dir"
    (umask 077; printf '"%s" "%s"\n' "$login" "$password" > "$dir/userlist.txt")
    cat > "$dir/pgbouncer.ini" <<INI
[databases]
$database = host=127.0.0.1 port=$server_port dbname=$database

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $dir/userlist.txt
pool_mode = transaction
default_pool_size = $pool
max_client_conn = $clients
ignore_startup_parameters = extra_float_digits
logfile = $dir/pgbouncer.log
pidfile = $dir/pgbouncer.pid
INI
    start=(sh -c 'ulimit -n "$(ulimit -Hn)"; exec pgbouncer -d "$1"' sh "$dir/pgbouncer.ini")
    if [[ $(id -u) -eq 0 ]]; then
      chown -R postgres "$dir"
      runuser -u postgres -- "${start[@]}"
    else
      "${start[@]}"
    fi
    for _ in $(seq 50); do
      [[ -s "$dir/pgbouncer.pid" ]] && pg_isready -q -h 127.0.0.1 -p "$port" && exit 0
      sleep 0.1
    done
    echo "pgbouncer did not start (see $dir/pgbouncer.log)" >&2
    exit 1
    ;;
  stop)
    [[ -f "$dir/pgbouncer.pid" ]] && kill "$(cat "$dir/pgbouncer.pid")" 2>/dev/null || true
    ;;
  *) echo "usage: private-pgbouncer.sh start|stop DIR ..." >&2; exit 2 ;;
esac

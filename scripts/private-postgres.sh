#!/usr/bin/env bash
# A private PostgreSQL cluster in a folder of its own, for tests and benchmarks: no system
# service, no root needed (as root, the server runs as the "postgres" user, since PostgreSQL
# refuses to run as root).
#
#   scripts/private-postgres.sh start DIR PORT [-c name=value ...]
#       initdb on first use (superuser "quorinth", password in DIR/password, UTF-8, C.UTF-8),
#       then starts the server on 127.0.0.1:PORT (socket in DIR). Prints nothing on success.
#   scripts/private-postgres.sh stop DIR          stops it (fast shutdown)
#   scripts/private-postgres.sh restart DIR       restarts it (fast shutdown, same options)
#   scripts/private-postgres.sh env DIR           prints the PGPASSWORD and base URL lines to eval
#
# Clients connect with PGPASSWORD=$(cat DIR/password) to postgresql://quorinth@127.0.0.1:PORT/postgres.
set -euo pipefail
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[[ -x "$bin/initdb" ]] || { echo "PostgreSQL server programs not found (package postgresql-15)" >&2; exit 2; }
cmd="${1:?start|stop|restart|env}"
dir="$(realpath -m "${2:?DIR}")"
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "$cmd" in
  start)
    port="${3:?PORT}"; shift 3
    mkdir -p "$dir"
    [[ $(id -u) -eq 0 ]] && chown postgres "$dir"
    if [[ ! -f "$dir/data/PG_VERSION" ]]; then
      [[ -f "$dir/password" ]] || head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$dir/password"
      chmod 600 "$dir/password"; [[ $(id -u) -eq 0 ]] && chown postgres "$dir/password"
      as_owner "$bin/initdb" -D "$dir/data" -U quorinth --pwfile="$dir/password" -E UTF8 --locale=C.UTF-8 \
        --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    echo "$port" > "$dir/port"; [[ $(id -u) -eq 0 ]] && chown postgres "$dir/port"
    # Durability settings stay as shipped: tests see the server as a site would run it.
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 $*" start >/dev/null
    ;;
  stop)    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null ;;
  restart) as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 restart >/dev/null ;;
  env)
    echo "export PGPASSWORD=$(cat "$dir/password")"
    echo "export QUORINTH_PG_BASE=postgresql://quorinth@127.0.0.1:$(cat "$dir/port")"
    ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac

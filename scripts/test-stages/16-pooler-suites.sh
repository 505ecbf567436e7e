#!/usr/bin/env bash
# The programs through a transaction pooler: a private cluster with pgbouncer in front of it in
# transaction mode (each transaction may get another server connection), both in a temporary
# folder, stopped and removed at the end. A station login (a member of the station role, no
# superuser) then runs the driver's pooler cases (more clients than server connections, each
# with its own session key) and a simulated exam of 200 stations; the final check of the
# simulation reads every row as the database's owner, directly on the server.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bin="$build/bin"
started=$SECONDS
work="$(mktemp -d /tmp/quorinth-pooler.XXXXXX)"
chmod 711 "$work" # the server and the pooler run as their own user when this runs as root
port="${QUORINTH_TEST_PG_PORT:-54392}"
pooler_port="${QUORINTH_TEST_POOLER_PORT:-54393}"
cleanup() {
  "$root/scripts/private-pgbouncer.sh" stop "$work/pgbouncer"
  "$root/scripts/private-postgres.sh" stop "$work/pg" 2>/dev/null || true
  rm -rf "$work"
  echo "pooler stage: $((SECONDS - started)) s"
}
trap cleanup EXIT
command -v pgbouncer >/dev/null || { echo "pgbouncer not found (package pgbouncer: scripts/install-deps.sh --test)" >&2; exit 2; }

"$root/scripts/private-postgres.sh" start "$work/pg" "$port" -c max_connections=100
eval "$("$root/scripts/private-postgres.sh" env "$work/pg")"
super_url="$QUORINTH_PG_BASE/postgres"

# Generated passwords, kept only in this folder: the logins' pgpass file and the pooler's auth file.
secret() { head -c 18 /dev/urandom | base64 | tr -d '/+='; }
owner_pw="$(secret)"
station_pw="$(secret)"
(umask 077
 printf '127.0.0.1:%s:*:quorinth:%s\n' "$port" "$PGPASSWORD" > "$work/pgpass"
 printf '127.0.0.1:%s:exam:exam_owner:%s\n' "$port" "$owner_pw" >> "$work/pgpass"
 printf '127.0.0.1:%s:exam:station_pool:%s\n' "$pooler_port" "$station_pw" >> "$work/pgpass")
export PGPASSFILE="$work/pgpass"
unset PGPASSWORD

psql "$super_url" -qX -v ON_ERROR_STOP=1 -v owner_pw="$owner_pw" >/dev/null <<'SQL'
CREATE ROLE exam_owner LOGIN CREATEROLE PASSWORD :'owner_pw';
CREATE DATABASE exam OWNER exam_owner;
SQL
owner_url="postgresql://exam_owner@127.0.0.1:$port/exam"
"$bin/quorinthctl" demo "$owner_url" >/dev/null
"$bin/quorinthctl" init "$owner_url" > "$work/init.out"
grep -q 'role "exam_station" for the testing station' "$work/init.out"
psql "$super_url" -qX -v ON_ERROR_STOP=1 -v station_pw="$station_pw" >/dev/null <<'SQL'
CREATE ROLE station_pool LOGIN PASSWORD :'station_pw' IN ROLE exam_station;
SQL

"$root/scripts/private-pgbouncer.sh" start "$work/pgbouncer" "$pooler_port" "$port" exam station_pool "$station_pw"
pooler_url="postgresql://station_pool@127.0.0.1:$pooler_port/exam"

# (a) The driver's cases through the pooler, as the station login.
QT_QPA_PLATFORM=offscreen QUORINTH_TEST_POOLER="$pooler_url" "$bin/test_server_driver" throughATransactionPooler

# (b) 200 stations through the pooler as the station login; the check reads as the owner.
"$bin/quorinthctl" simulate "$pooler_url" --stations 200 --minutes 1 --answer-every 5 --verify "$owner_url" \
  | tee "$work/simulate.out"
grep -qx '  lost rows: 0' "$work/simulate.out"
grep -qx '  duplicated rows: 0' "$work/simulate.out"
grep -qx '  errors shown to a student: 0' "$work/simulate.out"
grep -q '^  answers written: [1-9]' "$work/simulate.out"

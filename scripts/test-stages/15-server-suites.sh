#!/usr/bin/env bash
# The database suites (ctest label "database") once more, on PostgreSQL: a private cluster in a
# temporary folder, started here and removed afterwards. Each fixture gets a fresh database
# there (tests/fixtures/TestServer); suites that need a superuser's maintenance URL read it from
# QUORINTH_TEST_SERVER, the password from PGPASSWORD as every client does.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cluster="$(mktemp -d /tmp/quorinth-pg.XXXXXX)"
port="${QUORINTH_TEST_PG_PORT:-54391}"
cleanup() {
  "$root/scripts/private-postgres.sh" stop "$cluster" 2>/dev/null || true
  rm -rf "$cluster"
}
trap cleanup EXIT
"$root/scripts/private-postgres.sh" start "$cluster" "$port" -c max_connections=200
eval "$("$root/scripts/private-postgres.sh" env "$cluster")"
export QUORINTH_TEST_SERVER="$QUORINTH_PG_BASE/postgres"
cd "$build"
ctest --output-on-failure --no-tests=error -j2 --timeout 900 -L database

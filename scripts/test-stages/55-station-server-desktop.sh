#!/usr/bin/env bash
# A student at the station on a real desktop, with the database on a PostgreSQL server: the
# demonstration database is moved to a private cluster (quorinthctl migrate), the station is
# pointed at its URL, and one attempt is taken with the mouse; the stored rows are read back
# with psql. The same drive as the station stage, only the location differs.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in tester quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "station server desktop: $bin/$program not found; build first" >&2; exit 1; }
done
cluster="$(mktemp -d /tmp/quorinth-pg.XXXXXX)"
port="${QUORINTH_DESKTOP_PG_PORT:-54392}"
cleanup() {
  "$root/scripts/private-postgres.sh" stop "$cluster" 2>/dev/null || true
  rm -rf "$cluster"
}
trap cleanup EXIT
"$root/scripts/private-postgres.sh" start "$cluster" "$port"
eval "$("$root/scripts/private-postgres.sh" env "$cluster")"
psql "$QUORINTH_PG_BASE/postgres" -X -q -c "CREATE DATABASE exams"
"$root/tests/desktop/run-stage.sh" "station server desktop" 400 "$root/tests/desktop/station_student.py" \
  --bin "$bin" --work WORK --hands mouse --server "$QUORINTH_PG_BASE/exams"

#!/usr/bin/env bash
# Starts the testing station from BIN_FOLDER (default build/bin). When the station has no
# usable database folder set yet, it is pointed at a database with demonstration content
# (created in ~/Quorinth-demo unless it exists; QUORINTH_DEMO_DIR overrides the folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/start-common.sh"
bin="${1:-${BUILD_DIR:-$root/build}/bin}"
require_programs start-station "$bin" tester quorinthctl
require_display start-station "The testing station is a desktop program" "$0" "$bin"

if ! "$bin/quorinthctl" station-db --show >/dev/null 2>&1; then
  "$bin/quorinthctl" station-db "$(demo_database "$bin")"
fi

exec "$bin/tester"

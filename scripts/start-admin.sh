#!/usr/bin/env bash
# Starts the administrator program from BIN_FOLDER (default build/bin). When it has no usable
# database set yet, it is pointed at a database with demonstration content (created in
# ~/Quorinth-demo unless it exists; QUORINTH_DEMO_DIR overrides the folder); a station without
# a database of its own is pointed at the same one, so "Tools > Launch Tester" works at once.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/start-common.sh"
bin="${1:-${BUILD_DIR:-$root/build}/bin}"
require_programs start-admin "$bin" quorinth tester quorinthctl
require_display start-admin "Quorinth is a desktop program" "$0" "$bin"

if ! "$bin/quorinthctl" admin-db --show >/dev/null 2>&1; then
  "$bin/quorinthctl" admin-db "$(demo_database "$bin")"
fi
folder="$("$bin/quorinthctl" admin-db --show)"
if ! "$bin/quorinthctl" station-db --show >/dev/null 2>&1; then
  "$bin/quorinthctl" station-db "$folder"
fi
echo "Quorinth: log in as \"admin\" with an empty password (database: $folder)."
exec "$bin/quorinth"

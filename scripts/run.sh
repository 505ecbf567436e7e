#!/usr/bin/env bash
# Installs what is needed, builds, and starts the administrator program (log in as "admin"
# with an empty password; the station is "Tools > Launch Tester", or scripts/start-station.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "$root/scripts/start-admin.sh" "${BUILD_DIR:-$root/build}/bin"

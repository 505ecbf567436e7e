#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
bin="${BUILD_DIR:-$root/build}/bin"
if [[ -x "$bin/tester" ]]; then
  exec "$root/scripts/start-station.sh" "$bin"
fi
# No program window yet: create a demonstration database and show what it holds.
demo="${QUORINTH_DEMO_DIR:-$HOME/Quorinth-demo}"
if [[ ! -e "$demo/Quorinth.mdb" ]]; then
  "$bin/quorinthctl" demo "$demo"
fi
"$bin/quorinthctl" version "$demo"

#!/usr/bin/env bash
# Starts the testing station from BIN_FOLDER (default build/bin). When the station has no
# usable database folder set yet, it is pointed at a database with demonstration content
# (created in ~/Quorinth-demo unless it exists; QUORINTH_DEMO_DIR overrides the folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-${BUILD_DIR:-$root/build}/bin}"
for program in tester quorinthctl; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "start-station: $bin/$program not found; build first (scripts/build.sh)." >&2
    exit 1
  fi
done
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "start-station: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "  The testing station is a desktop program: run this from a graphical session," >&2
  echo "  or start a virtual one, e.g.: xvfb-run -a $0 $bin" >&2
  exit 1
fi

if ! "$bin/quorinthctl" station-db --show >/dev/null 2>&1; then
  demo="${QUORINTH_DEMO_DIR:-$HOME/Quorinth-demo}"
  if [[ ! -e "$demo/Quorinth.mdb" ]]; then
    "$bin/quorinthctl" demo "$demo"
  fi
  "$bin/quorinthctl" station-db "$demo"
fi

exec "$bin/tester"

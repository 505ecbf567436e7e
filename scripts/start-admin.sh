#!/usr/bin/env bash
# Starts the administrator program from BIN_FOLDER (default build/bin). When it has no usable
# database set yet, it is pointed at a database with demonstration content (created in
# ~/Quorinth-demo unless it exists; QUORINTH_DEMO_DIR overrides the folder); a station without
# a database of its own is pointed at the same one, so "Tools > Launch Tester" works at once.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-${BUILD_DIR:-$root/build}/bin}"
for program in quorinth tester quorinthctl; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "start-admin: $bin/$program not found; build first (scripts/build.sh)." >&2
    exit 1
  fi
done
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "start-admin: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "  Quorinth is a desktop program: run this from a graphical session," >&2
  echo "  or start a virtual one, e.g.: xvfb-run -a $0 $bin" >&2
  exit 1
fi

if ! "$bin/quorinthctl" admin-db --show >/dev/null 2>&1; then
  demo="${QUORINTH_DEMO_DIR:-$HOME/Quorinth-demo}"
  if [[ ! -e "$demo/Quorinth.mdb" ]]; then
    "$bin/quorinthctl" demo "$demo"
  fi
  "$bin/quorinthctl" admin-db "$demo"
fi
if ! "$bin/quorinthctl" station-db --show >/dev/null 2>&1; then
  "$bin/quorinthctl" station-db "$("$bin/quorinthctl" admin-db --show)"
fi
echo "Quorinth: log in as \"admin\" with an empty password (database: $("$bin/quorinthctl" admin-db --show))."
exec "$bin/quorinth"

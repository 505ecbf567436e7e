#!/usr/bin/env bash
# The administrator program's first start on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI
# bus) for a fresh user with no database set: the first-run window, a new database made in a
# folder through it, the login to that database as "admin".
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
exec "$root/tests/desktop/run-stage.sh" "first-run desktop" 300 "$root/tests/desktop/first_run.py" \
  --bin "$build/bin" --work WORK ${QUORINTH_FIRST_RUN_SHOTS:+--shots "$QUORINTH_FIRST_RUN_SHOTS"}

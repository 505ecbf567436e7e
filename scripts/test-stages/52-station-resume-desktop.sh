#!/usr/bin/env bash
# Resuming an attempt after its station died, on a real desktop (Xvfb, openbox, D-Bus with the
# AT-SPI bus): a student answers three tests, the station is killed with SIGKILL, and a new
# station continues the same attempt once its heartbeat is stale. Driven by
# tests/desktop/station_resume.py through real X input events; the rows are checked with sqlite3.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in tester quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "station resume desktop: $bin/$program not found; build first" >&2; exit 1; }
done
exec "$root/tests/desktop/run-stage.sh" "station resume desktop" 240 "$root/tests/desktop/station_resume.py" \
  --bin "$bin" --work WORK

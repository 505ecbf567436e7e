#!/usr/bin/env bash
# An outage mid-attempt on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus): the
# database folder goes away while a student answers with the mouse, the station keeps the
# answers without a message, and sends them once the folder is back. Driven by
# tests/desktop/station_outage.py through real X input events; the rows are checked with sqlite3.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in tester quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "station outage desktop: $bin/$program not found; build first" >&2; exit 1; }
done
exec "$root/tests/desktop/run-stage.sh" "station outage desktop" 240 "$root/tests/desktop/station_outage.py" \
  --bin "$bin" --work WORK

#!/usr/bin/env bash
# The testing station on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus): a student
# takes one attempt with the mouse and one with the keyboard alone, and the stored rows are
# checked with sqlite3. Driven by tests/desktop/station_student.py through real X input events.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in tester quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "station desktop: $bin/$program not found; build first" >&2; exit 1; }
done
exec "$root/tests/desktop/run-stage.sh" "station desktop" 240 "$root/tests/desktop/station_student.py" \
  --bin "$bin" --work WORK

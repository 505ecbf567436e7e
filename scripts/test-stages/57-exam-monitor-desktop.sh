#!/usr/bin/env bash
# The exam monitor on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus): two station
# processes take attempts; in quorinth the monitor adds time to one (its station shows it within
# 5 s) and ends the other (its station shows the result window); a station in exam mode refuses
# Alt+F4. Driven by tests/desktop/exam_monitor.py through real X input events.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in quorinth tester quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "exam monitor desktop: $bin/$program not found; build first" >&2; exit 1; }
done
exec "$root/tests/desktop/run-stage.sh" "exam monitor desktop" 300 "$root/tests/desktop/exam_monitor.py" \
  --bin "$bin" --work WORK

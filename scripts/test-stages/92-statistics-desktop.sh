#!/usr/bin/env bash
# Item analysis on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus): on a database with
# 300 demonstration attempts, quorinth's results page lists them with Apply and "Statistics..."
# opens the "Item Analysis" window (test group chooser, whole-test figures, item table, two
# charts); an item's question is opened with Enter and the figures are exported to XLSX through
# the file dialog, the workbook read back. Driven by tests/desktop/statistics_day.py through
# real X input events.
# Extra arguments go to the driver (--shots FOLDER keeps the screenshots).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in quorinth quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "statistics desktop: $bin/$program not found; build first" >&2; exit 1; }
done
exec "$root/tests/desktop/run-stage.sh" "statistics desktop" 240 "$root/tests/desktop/statistics_day.py" \
  --bin "$bin" --work WORK "$@"

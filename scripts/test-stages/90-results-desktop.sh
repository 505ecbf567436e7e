#!/usr/bin/env bash
# After an exam on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus): a student takes an
# exam with essays in tester; in quorinth the attempt is found with Apply on the results page, an
# essay is scored in the Score Essay window and the results are exported to XLSX through the file
# dialog. Driven by tests/desktop/results_day.py through real X input events; the rows are checked
# with sqlite3 and the workbook is read back.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in quorinth tester quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "results desktop: $bin/$program not found; build first" >&2; exit 1; }
done
exec "$root/tests/desktop/run-stage.sh" "results desktop" 300 "$root/tests/desktop/results_day.py" \
  --bin "$bin" --work WORK

#!/usr/bin/env bash
# The test bank printout on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus): in
# quorinth's test editor a demonstration bank is chosen, File > Print... opens the "Export"
# wizard, its pages are walked through with a custom title, and "Preview" shows the printout in
# the print preview; closing it closes the wizard and the title is kept. Driven by
# tests/desktop/printout_test.py through real X input events.
# Extra arguments go to the driver (--shots FOLDER keeps the screenshots).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in quorinth quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "printout desktop: $bin/$program not found; build first" >&2; exit 1; }
done
exec "$root/tests/desktop/run-stage.sh" "printout desktop" 240 "$root/tests/desktop/printout_test.py" \
  --bin "$bin" --work WORK "$@"

#!/usr/bin/env bash
# Question interchange on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus): a Moodle XML
# file imported through the test editor's preview, then one imported test taken at the station.
# Driven by tests/desktop/question_import.py through real X input events; rows checked with sqlite3.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in quorinth tester quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "question import desktop: $bin/$program not found; build first" >&2; exit 1; }
done
exec "$root/tests/desktop/run-stage.sh" "question import desktop" 240 "$root/tests/desktop/question_import.py" \
  --bin "$bin" --work WORK

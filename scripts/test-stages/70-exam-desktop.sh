#!/usr/bin/env bash
# Exam day on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus): in quorinth the
# administrator adds a student group and a student, composes a test group from a demonstration
# bank and enables it; the student then takes it in tester. Driven by tests/desktop/exam_day.py
# through real X input events; the rows of both programs are checked with sqlite3.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in quorinth tester quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "exam day desktop: $bin/$program not found; build first" >&2; exit 1; }
done
exec "$root/tests/desktop/run-stage.sh" "exam day desktop" 300 "$root/tests/desktop/exam_day.py" \
  --bin "$bin" --work WORK

#!/usr/bin/env bash
# Test authoring on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus): in quorinth's
# test editor the author creates a bank and writes a Single Choice test with a bold word; a test
# group of it is enabled and a student takes it in tester. Driven by tests/desktop/author_test.py
# through real X input events; the rows are checked with sqlite3.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
for program in quorinth tester quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "test editor desktop: $bin/$program not found; build first" >&2; exit 1; }
done
exec "$root/tests/desktop/run-stage.sh" "test editor desktop" 300 "$root/tests/desktop/author_test.py" \
  --bin "$bin" --work WORK

#!/usr/bin/env bash
# The testing station on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus): a student
# takes one attempt with the mouse and one with the keyboard alone, and the stored rows are
# checked with sqlite3. Driven by tests/desktop/station_student.py through real X input events.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"

# The driver names any other tool it misses (a missing tool fails the stage, it never skips it).
[[ -x /usr/bin/python3 ]] || { echo "station desktop: /usr/bin/python3 not found" >&2; exit 1; }
for program in tester quorinthctl; do
  [[ -x "$bin/$program" ]] || { echo "station desktop: $bin/$program not found; build first" >&2; exit 1; }
done

work="$(mktemp -d)"
driver=""
cleanup() {
  local status=$?
  if [[ -n "$driver" ]]; then
    kill -TERM "$driver" 2>/dev/null || true
    wait "$driver" 2>/dev/null || true
  fi
  # Whatever the driver could not end itself (it names its process groups in this file).
  if [[ -f "$work/processes" ]]; then
    while read -r pgid _; do
      kill -KILL -- "-$pgid" 2>/dev/null || true
    done <"$work/processes"
  fi
  if ((status == 0)); then
    rm -rf "$work"
  else
    echo "station desktop: logs and screenshots kept in $work" >&2
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The driver stops by itself as soon as the station exits; the limit only guards against a hang.
timeout --signal=TERM --kill-after=15 240 /usr/bin/python3 "$root/tests/desktop/station_student.py" \
  --bin "$bin" --work "$work" &
driver=$!
status=0
wait "$driver" || status=$?
driver=""
exit "$status"

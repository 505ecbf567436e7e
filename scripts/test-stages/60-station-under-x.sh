#!/usr/bin/env bash
# The README's run command under a real X server: the station must start and show its wizard.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
home="$(mktemp -d)"
log="$home/run.log"
cleanup() {
  [[ -n "${runner:-}" ]] && kill -- -"$runner" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

# A fresh user: no station settings, no demo database yet, and a temporary folder of its own
# (a station another user of this machine runs is not this one's running copy).
export HOME="$home" XDG_CONFIG_HOME="$home/.config" TMPDIR="$home/tmp"
mkdir -p "$TMPDIR"
# Waits for the wizard while the station runs; stops at once when it has exited.
watch='
"$RUN" & station=$!
for i in $(seq 1 900); do
  if xwininfo -root -tree 2>/dev/null | grep -q "\"Tester\""; then echo WIZARD-SHOWN; break; fi
  if ! kill -0 "$station" 2>/dev/null; then
    wait "$station" && status=0 || status=$?
    echo "STATION-EXITED with status $status"
    break
  fi
  sleep 1
done
xwininfo -root -tree | grep -E "\"(Tester|Quorinth)\"" || true
kill "$station" 2>/dev/null || true'
RUN="$root/scripts/run.sh" setsid xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$watch" >"$log" 2>&1 &
runner=$!
wait "$runner" || true
runner=""
if grep -q WIZARD-SHOWN "$log" && [[ -e "$home/Quorinth-demo/Quorinth.mdb" ]]; then
  echo "station started under X and showed its wizard on the demonstration database"
else
  echo "the station did not show its wizard; output:" >&2
  cat "$log" >&2
  exit 1
fi

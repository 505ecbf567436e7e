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

# A fresh user: no station settings, no demo database yet.
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
setsid xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
  "\"$root/scripts/run.sh\" & sleep 1; for i in \$(seq 1 900); do xwininfo -root -tree 2>/dev/null | grep -q '\"Tester\"' && { echo WIZARD-SHOWN; break; }; sleep 1; done; xwininfo -root -tree | grep -E '\"(Tester|Quorinth)\"' || true; kill %1" \
  >"$log" 2>&1 &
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

#!/usr/bin/env bash
# The README's run command on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus) for a
# fresh user: it creates the demonstration database and starts quorinth; the driver logs in as
# "admin", sees the administration window and switches user back to the login.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[[ -x /usr/bin/python3 ]] || { echo "administrator desktop: /usr/bin/python3 not found" >&2; exit 1; }

work="$(mktemp -d)"
driver=""
cleanup() {
  local status=$?
  if [[ -n "$driver" ]]; then
    kill -TERM "$driver" 2>/dev/null || true
    wait "$driver" 2>/dev/null || true
  fi
  if [[ -f "$work/processes" ]]; then
    while read -r pgid _; do
      kill -KILL -- "-$pgid" 2>/dev/null || true
    done <"$work/processes"
  fi
  if ((status == 0)); then
    rm -rf "$work"
  else
    echo "administrator desktop: logs and screenshots kept in $work" >&2
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The driver stops as soon as quorinth exits; the limit only guards against a hang.
timeout --signal=TERM --kill-after=15 1200 /usr/bin/python3 "$root/tests/desktop/admin_login.py" \
  --root "$root" --work "$work" &
driver=$!
status=0
wait "$driver" || status=$?
driver=""
exit "$status"

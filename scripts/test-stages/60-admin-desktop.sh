#!/usr/bin/env bash
# The README's run command on a real desktop (Xvfb, openbox, D-Bus with the AT-SPI bus) for a
# fresh user: it creates the demonstration database and starts quorinth; the driver logs in as
# "admin", sees the administration window, adds an account on the users page and switches user
# back to the login.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exec "$root/tests/desktop/run-stage.sh" "administrator desktop" 1200 "$root/tests/desktop/admin_login.py" \
  --root "$root" --work WORK

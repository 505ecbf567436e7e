#!/usr/bin/env bash
# Runs one desktop driver for a test stage: a work folder of its own (kept with the logs and
# screenshots when the drive fails), every process the driver started ended afterwards even if
# the driver itself was killed, and a time limit that only guards against a hang (drivers stop
# by themselves as soon as the program under test exits).
# Usage: run-stage.sh TITLE LIMIT_SECONDS DRIVER.py [driver arguments; WORK stands for the folder]
set -euo pipefail
title="$1" limit="$2" script="$3"
shift 3
[[ -x /usr/bin/python3 ]] || { echo "$title: /usr/bin/python3 not found" >&2; exit 1; }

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
    echo "$title: logs and screenshots kept in $work" >&2
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

args=()
for a in "$@"; do args+=("${a//WORK/$work}"); done
timeout --signal=TERM --kill-after=15 "$limit" /usr/bin/python3 "$script" "${args[@]}" &
driver=$!
status=0
wait "$driver" || status=$?
driver=""
exit "$status"

#!/usr/bin/env bash
# Start-up of the administrator program beside the station's, as a user sees them, on a
# virtual desktop (Xvfb + openbox) with the demonstration database:
#   quorinth: process start -> login window shown; login as admin -> "Test Admin" shown;
#   tester:   process start -> wizard ("Tester") shown;
#   bench_bare_window: process start -> a bare Qt window shown, the yardstick.
# Each is measured RUNS times (default 9) in the same run, interleaved, so a busy machine weighs
# on all alike; the script prints min/median/max in milliseconds and each program's start
# against the bare window's (ratio of the medians). Usage: bench/admin/run.sh BUILD_DIR [RUNS]
set -euo pipefail
bin="$(cd "${1:?usage: run.sh BUILD_DIR [RUNS]}" && pwd)/bin"
runs="${2:-9}"
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed (scripts/install-deps.sh --test)" >&2; exit 1; }
done
work="$(mktemp -d)"
cleanup() { kill "${wm:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# A free display number, as Xvfb reports it: another run (or a test stage) may hold :77.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 & xvfb=$!
until [[ -s "$work/display" ]]; do sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
sleep 1
openbox --sm-disable >/dev/null 2>&1 & wm=$!
sleep 1
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp" LANG=C.UTF-8
mkdir -p "$HOME" "$TMPDIR"
"$bin/quorinthctl" demo "$work/db" >/dev/null
"$bin/quorinthctl" admin-db "$work/db" >/dev/null
"$bin/quorinthctl" station-db "$work/db" >/dev/null

now() { date +%s%N; }
# Milliseconds from START until a visible window is titled exactly NAME.
until_shown() {
  local start=$1 name=$2
  # Polled every 10 ms: xdotool's own --sync looks only twice a second, coarser than what is
  # measured. A search finds nothing (or meets a window closing meanwhile): search again.
  until xdotool search --onlyvisible --name "^${name}\$" >/dev/null 2>&1; do sleep 0.01; done
  echo $(( ($(now) - start) / 1000000 ))
}
stats() { sort -n | awk '{a[NR]=$1} END {printf "min %d  median %d  max %d ms\n", a[1], a[int((NR+1)/2)], a[NR]}'; }
median() { sort -n "$1" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$(median "$1")" -v b="$(median "$2")" 'BEGIN {printf "%.2fx\n", a / b}'; }

: >"$work/bare" ; : >"$work/login" ; : >"$work/main" ; : >"$work/station"
for ((i = 0; i < runs; i++)); do
  t=$(now); "$bin/bench_bare_window" >/dev/null 2>&1 & pid=$!
  until_shown "$t" "Bare Window" >>"$work/bare"
  kill "$pid"; wait "$pid" 2>/dev/null || true

  t=$(now); "$bin/quorinth" >/dev/null 2>&1 & pid=$!
  until_shown "$t" Login >>"$work/login"
  sleep 0.3
  xdotool search --onlyvisible --name '^Login$' windowactivate --sync >/dev/null 2>&1 || true
  xdotool key --clearmodifiers ctrl+a && xdotool type admin
  t=$(now); xdotool key Return
  until_shown "$t" "Test Admin" >>"$work/main"
  kill "$pid"; wait "$pid" 2>/dev/null || true

  t=$(now); "$bin/tester" >/dev/null 2>&1 & pid=$!
  until_shown "$t" Tester >>"$work/station"
  kill "$pid"; wait "$pid" 2>/dev/null || true
done
echo "bare Qt window start to shown:   $(stats <"$work/bare")"
echo "quorinth start to login window:  $(stats <"$work/login")"
echo "login to administration window:  $(stats <"$work/main")"
echo "tester start to wizard:          $(stats <"$work/station")"
echo "quorinth / bare window (medians): $(ratio "$work/login" "$work/bare")"
echo "tester / bare window (medians):   $(ratio "$work/station" "$work/bare")"

#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
# This is the CI path: warnings are errors (QUORINTH_WERROR), and a suite whose input is missing
# (a program the install script installs) fails instead of skipping (QUORINTH_CI=1).
# Each stage's wall time is printed as it ends, and all of them again at the end, also when a
# stage fails, so a slow stage is seen in the CI log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export QUORINTH_CI="${QUORINTH_CI:-1}"

times=()
run_started=$SECONDS
print_times() {
  local line
  echo "== stage times:"
  for line in "${times[@]}"; do
    echo "   $line"
  done
  echo "== total: $((SECONDS - run_started)) s"
}
# Runs one stage (a name, then the command), noting its time whether it passes or not; a failing
# stage ends the run with its exit code after the times so far.
stage() {
  local name="$1" started=$SECONDS status=0
  shift
  "$@" || status=$?
  local line="$name: $((SECONDS - started)) s"
  [[ $status -eq 0 ]] || line+=" (failed, exit $status)"
  times+=("$line")
  echo "== stage $line"
  if [[ $status -ne 0 ]]; then
    print_times
    exit "$status"
  fi
}

stage install-deps "$root/scripts/install-deps.sh" --test
stage configure+build "$root/scripts/build.sh" -DQUORINTH_WERROR=ON
build="${BUILD_DIR:-$root/build}"
cd "$build"
stage ctest ctest --output-on-failure --no-tests=error -j2 --timeout 900
# Further stages (sanitizers, fuzzing, desktops) live in their own scripts, run when present.
for script in "$root"/scripts/test-stages/*.sh; do
  [[ -e "$script" ]] || continue
  echo "== $(basename "$script")"
  stage "$(basename "$script" .sh)" bash "$script"
done
print_times

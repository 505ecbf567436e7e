#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
# This is the CI path: warnings are errors (QUORINTH_WERROR), and a suite whose input is missing
# (a program the install script installs) fails instead of skipping (QUORINTH_CI=1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export QUORINTH_CI="${QUORINTH_CI:-1}"
"$root/scripts/install-deps.sh" --test
"$root/scripts/build.sh" -DQUORINTH_WERROR=ON
build="${BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure --no-tests=error -j2 --timeout 900
# Further stages (sanitizers, fuzzing) live in their own scripts, run when present.
for stage in "$root"/scripts/test-stages/*.sh; do
  [[ -e "$stage" ]] || continue
  echo "== $(basename "$stage")"
  bash "$stage"
done

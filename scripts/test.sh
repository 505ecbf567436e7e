#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
# This is the CI path: warnings are errors (QUORINTH_WERROR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --test
"$root/scripts/build.sh" -DQUORINTH_WERROR=ON
build="${BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure -j2 --timeout 900
# Further stages (sanitizers, fuzzing) live in their own scripts, run when present.
for stage in "$root"/scripts/test-stages/*.sh; do
  [[ -e "$stage" ]] || continue
  echo "== $(basename "$stage")"
  bash "$stage"
done

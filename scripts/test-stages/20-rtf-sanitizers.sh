#!/usr/bin/env bash
# RTF unit tests under AddressSanitizer and UBSan. Builds only what they need.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}-rtf-asan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORINTH_SANITIZE=ON -DQUORINTH_BENCH=OFF -DQUORINTH_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target test_rtf_corpus test_rtf_roundtrip test_rich_fields test_rtf_robustness
cd "$build"
# Qt keeps some allocations until exit: leak checking is off, everything else is fatal.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --output-on-failure --no-tests=error -j2 -R '^test_(rtf_corpus|rtf_roundtrip|rich_fields|rtf_robustness)$'

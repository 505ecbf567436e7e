#!/usr/bin/env bash
# A brief libFuzzer run of the RTF reader (default 60 s; RTF_FUZZ_SECONDS changes it).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}-rtf-fuzz"
cxx="$(command -v clang++ || command -v clang++-14 || true)"
cc="$(command -v clang || command -v clang-14 || true)"
if [[ -z "$cxx" || -z "$cc" ]]; then
  echo "missing: clang (Debian packages clang and libclang-rt-14-dev; scripts/install-deps.sh --test installs them)" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
  -DQUORINTH_FUZZ=ON -DQUORINTH_BENCH=OFF -DQUORINTH_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target rtf_reader_fuzzer
work="$build/rtf-fuzz-work"
rm -rf "$work/corpus" && mkdir -p "$work/corpus" "$work/artifacts"
cp "$root"/tests/richtext/fuzz/seeds/*.rtf "$work/corpus/"
# The shared corpus adds seeds when it is there; a corpus named in QUORINTH_RTF_CORPUS must be.
corpus="${QUORINTH_RTF_CORPUS:-$root/../shared/rtf-corpus}"
if [[ -n "${QUORINTH_RTF_CORPUS:-}" && ! -d "$corpus" ]]; then
  echo "QUORINTH_RTF_CORPUS names $corpus, which does not exist" >&2
  exit 1
fi
if [[ -d "$corpus" ]]; then cp "$corpus"/*.rtf "$work/corpus/"; fi
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
"$build/bin/rtf_reader_fuzzer" -max_total_time="${RTF_FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" -dict="$root/tests/richtext/fuzz/rtf.dict" "$work/corpus" 2>&1 | tail -20

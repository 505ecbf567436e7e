#!/usr/bin/env bash
# Runs the rich-text benchmarks, with the large-document plain text measured side by side with
# Debian's unrtf --text on the same ~5 MB file (both as processes: file in, text out).
# Usage: bench/richtext/run.sh [BUILD_DIR]   (needs the corpus: QUORINTH_RTF_CORPUS or ../shared/rtf-corpus)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-${BUILD_DIR:-$root/build}}"
corpus="${QUORINTH_RTF_CORPUS:-$root/../shared/rtf-corpus}"
source_rtf="${RTF_BENCH_SOURCE:-$corpus/rtf2xml-nested_lists_indents.rtf}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
large="$work/large.rtf"
"$root/bench/richtext/make-large-rtf.sh" "$source_rtf" "$large" 5
export QT_QPA_PLATFORM=offscreen
echo "large document: $(wc -c < "$large") bytes from $(basename "$source_rtf")"

best() {   # best of 5 wall-clock runs of a command, in seconds
  local b=""
  for _ in 1 2 3 4 5; do
    local s e t
    s=$(date +%s%N); "$@" > /dev/null 2>&1 || true; e=$(date +%s%N)
    t=$(( (e - s) / 1000 ))
    if [[ -z "$b" || $t -lt $b ]]; then b=$t; fi
  done
  echo "$b"
}
ours=$(best "$build/bin/quorinthctl" rtf-text "$large")
if command -v unrtf > /dev/null; then
  theirs=$(best unrtf --text "$large")
  echo "quorinthctl rtf-text: ${ours} us   unrtf --text: ${theirs} us   throughput ratio (unrtf time / ours): $(awk "BEGIN{printf \"%.1f\", $theirs/$ours}")"
else
  echo "quorinthctl rtf-text: ${ours} us   (unrtf not installed)"
fi
QUORINTH_BENCH_LARGE_RTF="$large" "$build/bin/bench_richtext" --benchmark_counters_tabular=true

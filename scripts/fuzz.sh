#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang's libFuzzer into build-fuzz/ and runs each for a while from
# its checked-in corpus: 20 seconds a target unless another number is given (for a longer hunt:
# bash scripts/fuzz.sh 600). New inputs go to a scratch folder; a crash leaves its input in
# build-fuzz/crashes/ and fails the run. Once such a fault is fixed, add the input to the target's corpus.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is not installed, so the fuzz targets are not built"
  exit 0
fi
cmake -S "$here/tests/fuzz" -B "$here/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$here/build-fuzz" --parallel "$(nproc)"
mkdir -p "$here/build-fuzz/crashes"
status=0
for corpus in "$here"/tests/fuzz/corpus/*/; do
  target=$(basename "$corpus")
  scratch=$(mktemp -d)
  echo "== fuzz_$target for $seconds s"
  if ! "$here/build-fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$here/build-fuzz/crashes/$target-" -print_final_stats=1 "$scratch" "$corpus" \
      >"$scratch.log" 2>&1; then
    status=1
    tail -n 40 "$scratch.log"
  else
    grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|Done [0-9]+ runs)' "$scratch.log" || tail -n 3 "$scratch.log"
  fi
  rm -rf "$scratch" "$scratch.log"
done
exit "$status"

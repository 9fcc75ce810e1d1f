#!/usr/bin/env bash
# Builds Vivarido into build/: the targets named, or everything (the player, tests, benchmarks) when none
# is. Shows how far it has got on one line; the build's whole output is kept in build/build.log, and its
# end is shown when the build fails. Installs nothing (scripts/install-deps.sh does).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
log=$build/build.log
mkdir -p "$build"
: >"$log"

targets=()
for target in "$@"; do targets+=(--target "$target"); done

failed() {
  echo >&2
  # Ninja marks each failed step; a failed configuration ends the log.
  if grep -q '^FAILED: ' "$log"; then
    grep -A20 '^FAILED: ' "$log" | head -n 60 >&2
  else
    tail -n 40 "$log" >&2
  fi
  echo "The build failed; its whole output is in $log" >&2
  exit 1
}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >>"$log" 2>&1 || failed

# Ninja's status before each step it starts: "[done/total]".
export NINJA_STATUS='[%f/%t] '
progress() {
  local steps=0
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      steps=${BASH_REMATCH[2]}
      if [ -t 1 ]; then
        printf '\rBuilding: step %s of %s' "${BASH_REMATCH[1]}" "$steps"
      elif [ "${BASH_REMATCH[1]}" = 1 ]; then
        echo "Building: $steps steps"
      fi
    fi
  done
  if [ -t 1 ] && [ "$steps" -gt 0 ]; then echo; fi
}
start=$SECONDS
status=0
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}" 2>&1 | progress || status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || failed
if grep -q '^ninja: no work to do' "$log"; then
  echo "Building: nothing to do, it is up to date"
else
  elapsed=$((SECONDS - start))
  echo "Built in $([ "$elapsed" -ge 60 ] && echo "$((elapsed / 60)) min ")$((elapsed % 60)) s"
fi

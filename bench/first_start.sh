#!/usr/bin/env bash
# A newcomer's first start: the time from a fresh clone (the Debian packages already installed) until the
# player's window is mapped, through the README's start command, scripts/run.sh. Each git revision named
# (default: HEAD) is cloned afresh and started in turn, ROUNDS times (default 1), so a machine that gets
# busier or quieter meanwhile weighs on each alike. Builds without a compiler cache, as a new clone would.
# Needs an X display and a sound server: run it inside scripts/test-session.sh, e.g.
#   bash scripts/test-session.sh bash bench/first_start.sh main HEAD
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-1}
revisions=("$@")
[ ${#revisions[@]} -gt 0 ] || revisions=(HEAD)
commits=()
for revision in "${revisions[@]}"; do commits+=("$(git -C "$root" rev-parse --short "$revision")"); done
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER

results=()
for round in $(seq "$rounds"); do
  for i in "${!commits[@]}"; do
    clone=$(mktemp -d "${TMPDIR:-/tmp}/vivarido-first-start.XXXXXX")
    git clone --quiet --no-checkout "$root" "$clone"
    git -C "$clone" checkout --quiet "${commits[$i]}"
    start=$(date +%s.%N)
    bash "$clone/scripts/run.sh" >"$clone.log" 2>&1 &
    player=$!
    # run.sh becomes the player, so the window belongs to this process.
    if ! timeout 7200 xdotool search --sync --onlyvisible --pid "$player" --name 'V I V A R I D O' >/dev/null; then
      echo "${revisions[$i]}: no window; the start's output:" >&2; tail -n 20 "$clone.log" >&2; exit 1
    fi
    seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.0f", e - s }')
    steps=$(cat "$clone.log" "$clone/build/build.log" 2>/dev/null | grep -cE '^\[[0-9]+/[0-9]+\]' || true)
    kill "$player"; wait "$player" 2>/dev/null || true
    results+=("$(printf '%-12s %-10s %5s %12s %10s' "${revisions[$i]}" "${commits[$i]}" "$round" "$seconds" "$steps")")
    echo "${results[-1]}"
    rm -rf "$clone" "$clone.log"
  done
done
printf '\n%-12s %-10s %5s %12s %10s\n' revision commit round "to window (s)" "steps"
printf '%s\n' "${results[@]}"

#!/usr/bin/env bash
# Start-up: from exec until the main window is mapped under X, and the peak memory (RSS) then,
# Vivarido beside a minimal Qt program that maps one empty window. Median of RUNS starts.
# Needs an X display and a sound server (the player opens the mixer at start): run it inside
# scripts/test-session.sh, e.g.  bash scripts/test-session.sh bash bench/startup.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${STARTUP_BENCH:-$root/build/bench/vivarido_startup_bench}
player=${PLAYER:-$root/build/src/vivarido}
runs=${RUNS:-9}
# No remembered playlist beside the player, so no question holds up the start.
if [ -e "$(dirname "$player")/tunzel.msl" ]; then
  echo "move $(dirname "$player")/tunzel.msl away first" >&2; exit 1
fi

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() {  # title command... -> "median-ms median-peak-kB"
  local title=$1; shift
  local out; out=$(for _ in $(seq "$runs"); do "$bench" watch "$title" -- "$@"; done)
  echo "$(cut -d' ' -f1 <<<"$out" | median) $(cut -d' ' -f2 <<<"$out" | median)"
}

read -r ours_ms ours_kb < <(measure "V I V A R I D O" "$player")
read -r base_ms base_kb < <(measure "minimal" "$bench" minimal)
printf '%-22s %12s %14s\n' "" "mapped (ms)" "peak RSS (MB)"
printf '%-22s %12s %14.1f\n' "vivarido" "$ours_ms" "$(awk -v k="$ours_kb" 'BEGIN {print k / 1024}')"
printf '%-22s %12s %14.1f\n' "minimal Qt window" "$base_ms" "$(awk -v k="$base_kb" 'BEGIN {print k / 1024}')"
printf '%-22s %12.2f %14.2f\n' "ratio" "$(awk -v a="$ours_ms" -v b="$base_ms" 'BEGIN {print a / b}')" \
  "$(awk -v a="$ours_kb" -v b="$base_kb" 'BEGIN {print a / b}')"

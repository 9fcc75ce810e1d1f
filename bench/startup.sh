#!/usr/bin/env bash
# Start-up: from exec until the main window is mapped under X, and the peak memory (RSS) then,
# Vivarido beside a minimal Qt program that maps one empty window (the yardstick of the targets), and
# beside the same with one line of text and ALSA's default mixer opened (what any such window pays).
# Beside them, the player again with no session bus, so without its D-Bus service (one player per desktop,
# remote controls): the service may cost at most 5 % of the start.
# Median of RUNS starts.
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
# The two programs take turns, so a machine that gets busier or quieter meanwhile weighs on both alike.
ours=() base=() text=() alone=()
for _ in $(seq "$runs"); do
  ours+=("$("$bench" watch "V I V A R I D O" -- "$player")")
  alone+=("$("$bench" watch "V I V A R I D O" -- env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$player")")
  base+=("$("$bench" watch "minimal" -- "$bench" minimal)")
  text+=("$("$bench" watch "minimal-text-mixer" -- "$bench" minimal-text-mixer)")
done
column() { printf '%s\n' "${@:2}" | cut -d' ' -f"$1" | median; }
ours_ms=$(column 1 "${ours[@]}") ours_kb=$(column 2 "${ours[@]}")
base_ms=$(column 1 "${base[@]}") base_kb=$(column 2 "${base[@]}")
text_ms=$(column 1 "${text[@]}") text_kb=$(column 2 "${text[@]}")
alone_ms=$(column 1 "${alone[@]}") alone_kb=$(column 2 "${alone[@]}")
row() { printf '%-34s %12s %14.1f\n' "$1" "$2" "$(awk -v k="$3" 'BEGIN {print k / 1024}')"; }
ratio() { printf '%-34s %12.2f %14.2f\n' "$1" "$(awk -v a="$ours_ms" -v b="$2" 'BEGIN {print a / b}')" \
  "$(awk -v a="$ours_kb" -v b="$3" 'BEGIN {print a / b}')"; }
printf '%-34s %12s %14s\n' "" "mapped (ms)" "peak RSS (MB)"
row "vivarido" "$ours_ms" "$ours_kb"
row "minimal Qt window" "$base_ms" "$base_kb"
row "minimal window, text and mixer" "$text_ms" "$text_kb"
row "vivarido without a session bus" "$alone_ms" "$alone_kb"
ratio "vivarido / minimal (target 1.5)" "$base_ms" "$base_kb"
ratio "vivarido / with text and mixer" "$text_ms" "$text_kb"
ratio "with / without D-Bus (target 1.05)" "$alone_ms" "$alone_kb"

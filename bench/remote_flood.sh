#!/usr/bin/env bash
# Floods on the real player while it plays a playlist of short MP3 and WAVE files: CALLS (20,000) MPRIS Next
# calls, as a stuck media key or a faulty client sends them, and CLICKS (10,000) clicks on Next in the icon's
# menu, sent over D-Bus as a tray would, as any program on the session bus can; then as many Activate and
# ContextMenu calls on the icon itself. For each: how many songs it skipped (and for MPRIS how many calls it
# took and refused), and how long after the flood's end it answered again. The icon shows on the test's own D-Bus tray (tests/shell/sni_host), started before the player.
# Needs the test session's X display, sound server and bus:  bash scripts/test-session.sh bash bench/remote_flood.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_player.sh"
bench=${FLOOD_BENCH:-$player_root/build/bench/vivarido_remote_flood_bench}
[ -x "$bench" ] || { echo "vivarido_remote_flood_bench not found; build it or set FLOOD_BENCH" >&2; exit 1; }
tray=${TRAY_HOST:-$player_root/build/tests/vivarido_sni_host}
[ -x "$tray" ] || { echo "vivarido_sni_host not found; build it or set TRAY_HOST" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  [ -n "${player_pid:-}" ] && player_stop
  if [ -n "${tray_pid:-}" ]; then
    exec 3>&-  # the tray host ends when its input does
    wait "$tray_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/media"
write_tones "$work/media" 30
entries=()
for i in 1 2 3 4; do
  for f in tone.mp3 tone.wav; do
    cp "$work/media/$f" "$work/media/$i-$f"
    entries+=("$work/media/$i-$f")
  done
done
# The tray host must be on the bus before the player first looks for a tray.
mkfifo "$work/tray-input"
"$tray" <"$work/tray-input" >"$work/tray-output.txt" 2>&1 &
tray_pid=$!
exec 3>"$work/tray-input"
for _ in $(seq 100); do grep -q '^ready' "$work/tray-output.txt" && break; sleep 0.1; done
grep -q '^ready' "$work/tray-output.txt" || { echo "the tray host did not start" >&2; exit 1; }
player_start "$work/player" "${entries[@]}"
player_press PLAY
sleep 2
bus=$(pgrep -n -x dbus-daemon)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
player_before=$(cpu_ticks "$player_pid")
bus_before=$(cpu_ticks "$bus")
"$bench" "${CALLS:-20000}" "${CLICKS:-10000}" "$work/media"
echo "CPU used meanwhile (s): player $(( ($(cpu_ticks "$player_pid") - player_before) / $(getconf CLK_TCK) )), bus daemon $(( ($(cpu_ticks "$bus") - bus_before) / $(getconf CLK_TCK) ))"
kill -0 "$player_pid" 2>/dev/null || { echo "the player ended during the flood" >&2; exit 1; }
echo "load average before and after: $load_before / $(cut -d' ' -f1-3 /proc/loadavg)"
echo "target: answered within a second of each flood's end, a few songs skipped"

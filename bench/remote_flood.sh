#!/usr/bin/env bash
# A flood of CALLS (20,000) MPRIS Next calls on the real player while it plays a playlist of short MP3 and
# WAVE files, as a stuck media key or a faulty client sends them: how many it took (each a song skipped),
# how many it refused, and how long after the flood's end it answered again.
# Needs the test session's X display, sound server and bus:  bash scripts/test-session.sh bash bench/remote_flood.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_player.sh"
bench=${FLOOD_BENCH:-$player_root/build/bench/vivarido_remote_flood_bench}
[ -x "$bench" ] || { echo "vivarido_remote_flood_bench not found; build it or set FLOOD_BENCH" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  [ -n "${player_pid:-}" ] && player_stop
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
player_start "$work/player" "${entries[@]}"
player_press PLAY
sleep 2
bus=$(pgrep -n -x dbus-daemon)
player_before=$(cpu_ticks "$player_pid")
bus_before=$(cpu_ticks "$bus")
"$bench" "${CALLS:-20000}"
echo "CPU used meanwhile (s): player $(( ($(cpu_ticks "$player_pid") - player_before) / $(getconf CLK_TCK) )), bus daemon $(( ($(cpu_ticks "$bus") - bus_before) / $(getconf CLK_TCK) ))"
kill -0 "$player_pid" 2>/dev/null || { echo "the player ended during the flood" >&2; exit 1; }
echo "target: answered within a second of the flood's end, a few songs skipped"

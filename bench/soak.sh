#!/usr/bin/env bash
# A long session on a busy machine: the real player, a playlist of short MIDI, WAVE and MP3 files, NEXT
# pressed PRESSES times (399) while two busy loops run beside it. Resident memory (RSS), threads and open
# files after press 60 and after the last press, when songs of the same kind play; they should stay flat.
# Needs the test session's X display and sound server:  bash scripts/test-session.sh bash bench/soak.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_player.sh"
presses=${PRESSES:-399}
interval=${INTERVAL:-0.7}  # seconds between presses: each song has started before the next press

work=$(mktemp -d)
busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${player_pid:-}" ] && player_stop
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/media"
write_tones "$work/media" 3
write_midi "$work/media/tune.mid" 6
# Four of each kind, in turn, so that NEXT always opens a different file.
entries=()
for i in 1 2 3 4; do
  for f in tune.mid tone.wav tone.mp3; do
    cp "$work/media/$f" "$work/media/$i-$f"
    entries+=("$work/media/$i-$f")
  done
done

for _ in 1 2; do
  (while :; do :; done) &
  busy+=($!)
done

player_start "$work/player" "${entries[@]}"
player_press PLAY
sleep 2
at60=""
for press in $(seq "$presses"); do
  player_press NEXT
  sleep "$interval"
  if [ "$press" -eq 60 ]; then
    sleep 2  # let the song that this press started settle, as after the last press
    at60=$(process_figures "$player_pid")
  fi
done
sleep 2
kill -0 "$player_pid" 2>/dev/null || { echo "the player ended during the session" >&2; exit 1; }
last=$(process_figures "$player_pid")
playing=no
sound_flowing && playing=yes

read -r rss60 sos60 threads60 files60 <<< "$at60"
read -r rss sos threads files <<< "$last"
printf '%-22s %10s %8s %11s %14s\n' "" "RSS (MB)" threads "open files" "shared objects"
printf '%-22s %10.1f %8s %11s %14s\n' "after press 60" "$(awk -v k="$rss60" 'BEGIN {print k / 1024}')" \
  "$threads60" "$files60" "$sos60"
printf '%-22s %10.1f %8s %11s %14s\n' "after press $presses" "$(awk -v k="$rss" 'BEGIN {print k / 1024}')" \
  "$threads" "$files" "$sos"
printf 'growth: %+.1f MB, %+d threads, %+d open files; still playing after the last press: %s\n' \
  "$(awk -v a="$rss" -v b="$rss60" 'BEGIN {print (a - b) / 1024}')" $((threads - threads60)) $((files - files60)) "$playing"
echo "target: growth below 8 MB, no new threads, open files flat"

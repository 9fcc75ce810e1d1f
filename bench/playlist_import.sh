#!/usr/bin/env bash
# Another player's playlist of ENTRIES (1,000,000) real entries, an M3U naming FILES (2,000) existing songs over
# and over, handed to the real player on its command line: the time from the start until it plays the first
# entry (so the whole list has been read, checked and taken), and the player's peak memory (/usr/bin/time -v).
# Medians of RUNS (3). PLAYER_BUILD names another build to measure (as in real_player.sh).
# Needs the test session's X display, sound server and bus:  bash scripts/test-session.sh bash bench/playlist_import.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_player.sh"
built=${PLAYER_BUILD:-$player_root/build/src}
entries=${ENTRIES:-1000000}
files=${FILES:-2000}
runs=${RUNS:-3}
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "${timed:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/player" "$work/music"
cp "$built/vivarido" "$built/vivarido-gstreamer.so" "$work/player/"
sox -n -r 44100 -c 2 -b 16 "$work/music/tone.wav" synth 30 sine 440 gain -6
# The songs as links to one file, in folders as a collection has them.
for i in $(seq 0 $((files - 1))); do
  folder="$work/music/Artist $((i % 50))/Album $((i % 7))"
  mkdir -p "$folder"
  ln "$work/music/tone.wav" "$folder/$i - A Song With A Longish Title.wav"
done
awk -v n="$entries" -v files="$files" -v root="$work/music" 'BEGIN {
  print "#EXTM3U"
  for (i = 0; i < n; i++) {
    f = i % files
    printf "#EXTINF:30,Artist %d - Song %d\n%s/Artist %d/Album %d/%d - A Song With A Longish Title.wav\n", f % 50, f, root, f % 50, f % 7, f
  }
}' >"$work/list.m3u"

playing() {
  dbus-send --session --print-reply --reply-timeout=500 --dest=org.mpris.MediaPlayer2.vivarido /org/mpris/MediaPlayer2 \
    org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:PlaybackStatus 2>/dev/null |
    grep -q '"Playing"'
}

seconds=() peaks=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.txt" "$work/player/vivarido" "$work/list.m3u" >"$work/output.txt" 2>&1 &
  timed=$!
  until playing; do
    kill -0 "$timed" 2>/dev/null || { echo "the player ended:" >&2; tail -n 5 "$work/output.txt" >&2; exit 1; }
    sleep 0.05
  done
  seconds+=("$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN {printf "%.2f", ns / 1e9}')")
  kill "$(pgrep -P "$timed")"
  wait "$timed" 2>/dev/null || true
  timed=
  peaks+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")")
done
printf 'entries                           %d (%d files, %s MB of M3U)\n' "$entries" "$files" \
  "$(( $(stat -c %s "$work/list.m3u") / 1000000 ))"
printf 'start to playing the first (s)    %.2f\n' "$(printf '%s\n' "${seconds[@]}" | median)"
printf 'peak memory (MB)                  %d\n' "$(( $(printf '%s\n' "${peaks[@]}" | median) / 1024 ))"
echo "medians of $runs runs"

#!/usr/bin/env bash
# CPU time used while playing a 60 s MP3 to the sound server: our media device beside gst-launch.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sound_server.sh"
find_media_bench
ensure_sound_server
seconds=${SECONDS_OF_MUSIC:-60}

bench_work=$(mktemp -d)
cd "$bench_work"
sox -n -r 44100 -c 2 -b 16 long.wav synth "$seconds" sine 440 gain -6
ffmpeg -loglevel error -y -i long.wav -c:a libmp3lame -b:a 128k long.mp3

cpu_seconds() {  # command... → user+system CPU seconds of the command and its children
  local TIMEFORMAT='%U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{printf "%.2f", $1 + $2}'
}

ours=$(cpu_seconds "$media_bench" play "$bench_work/long.mp3")
theirs=$(cpu_seconds gst-launch-1.0 -q playbin "uri=file://$bench_work/long.mp3")
printf 'CPU seconds for %s s of MP3: vivarido %s, gst-launch %s, extra %s%%\n' "$seconds" "$ours" "$theirs" \
  "$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%+.1f", (a - b) / b * 100}')"
echo "target: at most +5%"

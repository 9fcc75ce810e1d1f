#!/usr/bin/env bash
# Time from opening a file to its first sound at the sound server, our media device beside gst-launch.
# Both run as fresh processes into the same null sink, recorded from its monitor; median of RUNS tries.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sound_server.sh"
find_media_bench
ensure_sound_server
runs=${RUNS:-5}

bench_work=$(mktemp -d)
cd "$bench_work"
sox -n -r 44100 -c 2 -b 16 tone.wav synth 2 sine 440 gain -6
ffmpeg -loglevel error -y -i tone.wav -c:a libmp3lame -b:a 128k tone.mp3
ffmpeg -loglevel error -y -i tone.wav -c:a wmav2 tone.wma
# Type-0 MIDI file: four quarter notes, the first one sounding at once.
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00\x24' > tune.mid
for n in 3c 40 43 48; do printf "\x00\x90\x$n\x64\x60\x80\x$n\x00" >> tune.mid; done
printf '\x00\xff\x2f\x00' >> tune.mid

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() {  # command... → median milliseconds to first sound
  for _ in $(seq "$runs"); do "$media_bench" first-sound "$monitor" -- "$@"; sleep 0.3; done | median
}

printf '%-6s %14s %18s %7s\n' format "vivarido (ms)" "gst-launch (ms)" ratio
for f in tone.wav tone.mp3 tone.wma tune.mid; do
  ours=$(measure "$media_bench" play "$bench_work/$f")
  theirs=$(measure gst-launch-1.0 -q playbin "uri=file://$bench_work/$f")
  printf '%-6s %14s %18s %7s\n' "${f##*.}" "$ours" "$theirs" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.2f", a / b}')"
done
echo "target: ratio at most 1.20"

#!/usr/bin/env bash
# Time from opening a file to its first sound at the sound server, our media device beside gst-launch's
# playbin, for each kind of song. Both run as fresh processes into the same null sink, recorded from its
# monitor; the runs take turns (every kind, ours then gst-launch, then the next run), medians of RUNS.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_player.sh"
source "$here/sound_server.sh"
start_sound_bench
runs=${RUNS:-7}
write_tones "$media" 2
write_midi "$media/tune.mid" 4
kinds=(mp3 wav flac ogg opus m4a wma mid)

measure() {  # command... → milliseconds to first sound, or nothing
  "$media_bench" first-sound "$monitor" -- "$@" || true
  sleep 0.3
}
declare -A ours theirs
for _ in $(seq "$runs"); do
  for kind in "${kinds[@]}"; do
    file=$media/tone.$kind
    [ "$kind" = mid ] && file=$media/tune.mid
    ours[$kind]+="$(measure "$media_bench" play "$file") "
    theirs[$kind]+="$(measure gst-launch-1.0 -q playbin "uri=file://$file") "
  done
done

printf '%-6s %14s %18s %7s\n' kind "vivarido (ms)" "gst-launch (ms)" ratio
for kind in "${kinds[@]}"; do
  a=$(printf '%s\n' ${ours[$kind]} | median)
  b=$(printf '%s\n' ${theirs[$kind]} | median)
  printf '%-6s %14s %18s %7s\n' "$kind" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", a / b}')"
done
echo "medians of $runs interleaved runs; target: every kind at most 1.0x of gst-launch-1.0 playbin"

#!/usr/bin/env bash
# Launch with a file to first sound: `vivarido FILE`, from exec until its sound reaches the sound server, for
# each kind of song, as a ratio to the MP3's time in the same run (goal: at most 1.2x). The player is a copy
# in a folder of its own (no remembered playlist, so no question) and ends after each run. The kinds take
# turns within a run; medians of RUNS runs.
# Needs an X display and a sound server:  bash scripts/test-session.sh bash bench/launch_to_sound.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_player.sh"
source "$here/sound_server.sh"
find_media_bench
ensure_sound_server
runs=${RUNS:-7}

bench_work=$(mktemp -d)
built=${PLAYER_BUILD:-$player_root/build/src}
mkdir -p "$bench_work/player" "$bench_work/media"
cp "$built/vivarido" "$built/vivarido-gstreamer.so" "$bench_work/player/"
write_tones "$bench_work/media" 5
write_midi "$bench_work/media/tune.mid" 10
kinds=(mp3 wav flac ogg opus m4a wma mid)

declare -A times ratios
for _ in $(seq "$runs"); do
  declare -A run=()
  for kind in "${kinds[@]}"; do
    file=$bench_work/media/tone.$kind
    [ "$kind" = mid ] && file=$bench_work/media/tune.mid
    run[$kind]=$("$media_bench" first-sound "$monitor" -- "$bench_work/player/vivarido" "$file" || echo -)
    times[$kind]+="${run[$kind]} "
    # The player ends before the next starts, so no start hands its file to a running one.
    while pgrep -f "^$bench_work/player/vivarido" >/dev/null; do sleep 0.1; done
    sleep 0.3
  done
  for kind in "${kinds[@]}"; do
    ratios[$kind]+="$(awk -v a="${run[$kind]}" -v b="${run[mp3]}" 'BEGIN {printf "%.2f", a / b}') "
  done
done

printf '%-6s %18s %24s   %s\n' kind "median (ms)" "ratio to MP3 (median)" "ratio in each run"
for kind in "${kinds[@]}"; do
  printf '%-6s %18s %24s   %s\n' "$kind" "$(printf '%s\n' ${times[$kind]} | median)" \
    "$(printf '%s\n' ${ratios[$kind]} | median)" "${ratios[$kind]}"
done
echo "medians of $runs interleaved runs; goal: every kind at most 1.2x of MP3 in every run"

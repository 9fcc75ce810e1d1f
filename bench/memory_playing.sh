#!/usr/bin/env bash
# Memory while playing: resident memory (RSS), shared objects mapped and threads of the running player after
# 5 s of playing each kind of medium, beside gst-launch-1.0 playing it with the same elements (the dedicated
# decoders ranked first, as the player ranks them); then the CPU used while playing an MP3, over a 20 s
# window, beside gst-launch-1.0's playbin with the same decoder, the two taking turns.
# Needs the test session's X display and sound server:  bash scripts/test-session.sh bash bench/memory_playing.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_player.sh"
source "$here/sound_server.sh"
start_sound_bench
cpu_runs=${CPU_RUNS:-5}  # 0: memory only
write_tones "$media" 60
write_midi "$media/tune.mid" 120  # a minute of notes
# A disc image of three 20 s tracks in whole sectors, as libcdio reads a drive.
for t in 1 2 3; do
  sox -n -r 44100 -c 2 -b 16 -e signed-integer -L -t raw "$media/t$t.raw" synth 20 sine $((220 * t))
done
cat "$media"/t1.raw "$media"/t2.raw "$media"/t3.raw > "$media/disc.bin"
printf 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:20:00\n  TRACK 03 AUDIO\n    INDEX 01 00:40:00\n' \
  > "$media/disc.cue"

# The player's own choice of elements, given to gst-launch (the player sets it itself); run in the
# background, the function becomes gst-launch, so $! is its process.
launch() { GST_PLUGIN_FEATURE_RANK=mpg123audiodec:PRIMARY,faad:257,fluiddec:PRIMARY,cdiocddasrc:257 exec gst-launch-1.0 -q "$@"; }

figures_after() {  # SECONDS PID → figures of PID after SECONDS, or nothing when it is not playing then
  sleep "$1"
  sound_flowing && kill -0 "$2" 2>/dev/null && process_figures "$2"
}

player_figures() {  # FILE → figures of the player playing FILE
  player_start "$bench_work/player" "$1"
  player_press PLAY
  figures_after 5 "$player_pid" || echo "- - - -"
  player_stop
  rm -rf "$bench_work/player"
}

launch_figures() {  # gst-launch arguments → its figures while playing
  launch "$@" >/dev/null 2>&1 &
  local pid=$!
  figures_after 5 "$pid" || echo "- - - -"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
}

mb() { [ "$1" = - ] && echo - || awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
row() {  # NAME "rss sos threads fds" "rss sos threads fds"
  read -r r1 s1 t1 _ <<< "$2"
  read -r r2 s2 t2 _ <<< "$3"
  printf '%-34s %9s %5s %4s   %9s %5s %4s\n' "$1" "$(mb "$r1")" "$s1" "$t1" "$(mb "$r2")" "$s2" "$t2"
}

start_figures=$(player_start "$bench_work/player" "$media/tone.wav" >/dev/null; sleep 2; process_figures "$player_pid"; player_stop)
rm -rf "$bench_work/player"

printf '%-34s %9s %5s %4s   %9s %5s %4s\n' "" "RSS (MB)" "SOs" "thr" "RSS (MB)" "SOs" "thr"
printf '%-34s %20s   %20s\n' "after 5 s of playing" "vivarido" "gst-launch-1.0"
row "nothing (the player at start)" "$start_figures" "- - - -"
for f in tone.mp3 tone.wav tone.flac tone.ogg tone.opus tone.m4a tone.wma tune.mid; do
  row "${f##*.}" "$(player_figures "$media/$f")" "$(launch_figures playbin "uri=file://$media/$f")"
done
# The player plays the drive /dev/cdrom only, so the disc image goes through the media driver, which loads
# the player's media module as the player does but has no window, fonts or mixer of its own.
"$media_bench" play-cd "$media/disc.cue" >/dev/null 2>&1 &
driver=$!
cd_driver=$(figures_after 5 "$driver" || echo "- - - -")
kill "$driver" 2>/dev/null; wait "$driver" 2>/dev/null || true
row "CD image (media driver, no window)" "$cd_driver" "$(launch_figures playbin "uri=cdda://$media/disc.cue#1")"
echo "targets: MP3 and WAVE at most 47 MB, FLAC, Ogg and Opus at most 48 MB; MIDI and WMA within 1.1x of gst-launch-1.0 plus the player at start"

[ "$cpu_runs" -gt 0 ] || exit 0
# CPU over 20 s of a 60 s MP3, from 3 s after it started; the two programs take turns.
cpu_window() {  # PID → % of one core used over the next 20 s
  local before after hz
  hz=$(getconf CLK_TCK)
  sleep 3
  before=$(cpu_ticks "$1")
  sleep 20
  sound_flowing || { echo "-"; return; }
  after=$(cpu_ticks "$1")
  awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {printf "%.2f", t / hz / 20 * 100}'
}
ours=() theirs=()
for _ in $(seq "$cpu_runs"); do
  player_start "$bench_work/player" "$media/tone.mp3"
  player_press PLAY
  ours+=("$(cpu_window "$player_pid")")
  player_stop
  rm -rf "$bench_work/player"
  launch playbin "uri=file://$media/tone.mp3" >/dev/null 2>&1 &
  launched=$!
  theirs+=("$(cpu_window "$launched")")
  kill "$launched" 2>/dev/null; wait "$launched" 2>/dev/null || true
done
ours_cpu=$(printf '%s\n' "${ours[@]}" | median)
theirs_cpu=$(printf '%s\n' "${theirs[@]}" | median)
printf 'CPU while playing the MP3 (%% of a core, median of %s runs of 20 s): vivarido %s, gst-launch-1.0 playbin %s, ratio %s\n' \
  "$cpu_runs" "$ours_cpu" "$theirs_cpu" "$(awk -v a="$ours_cpu" -v b="$theirs_cpu" 'BEGIN {printf "%.2f", a / b}')"
echo "  each run: vivarido ${ours[*]}; gst-launch-1.0 ${theirs[*]}"
echo "target: within 1.05x"

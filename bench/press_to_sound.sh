#!/usr/bin/env bash
# A song chosen in the window, to first sound: PLAY pressed in a player just started (the media module not
# yet loaded), then STOP and NEXT (the module loaded), then STOP and a click on the first entry; from the
# click (xdotool) until the first sample above the noise reaches the null sink's monitor. The player starts
# afresh each round with a remembered playlist of an MP3 and a FLAC file. BEFORE_BUILD, the folder of
# another build of the player (main's, say), takes turns with it round by round. Medians of RUNS rounds.
# Needs an X display and a sound server:  bash scripts/test-session.sh bash bench/press_to_sound.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_player.sh"
source "$here/sound_server.sh"
start_sound_bench
runs=${RUNS:-7}
write_tones "$media" 5
builds=(vivarido)
declare -A folder=([vivarido]=${PLAYER_BUILD:-$player_root/build/src})
if [ -n "${BEFORE_BUILD:-}" ]; then
  builds+=(before)
  folder[before]=$BEFORE_BUILD
fi

press() {  # X Y (in the window's layout) → milliseconds from the click to sound, or "-"
  "$media_bench" first-sound "$monitor" 10 -- xdotool mousemove --window "$player_window" "$1" "$2" click 1 \
    2>/dev/null || echo -
}
# STOP pauses the song: the recorder then finds the silence it starts its clock from.
stop_sound() {
  xdotool mousemove --window "$player_window" $((8 + 146 + 55)) $((2 + player_menu + 16 + 55)) click 1
  sleep 0.3
}

declare -A play next entry
for _ in $(seq "$runs"); do
  for build in "${builds[@]}"; do
    PLAYER_BUILD=${folder[$build]} player_start "$bench_work/player" "$media/tone.mp3" "$media/tone.flac"
    sleep 0.5
    play[$build]+="$(press $((8 + 20 + 55)) $((2 + player_menu + 16 + 55))) "
    stop_sound
    next[$build]+="$(press $((8 + 274 + 55)) $((2 + player_menu + 16 + 55))) "
    stop_sound
    # The first entry of the list (ListBox1 at 18,136 on Panel2).
    entry[$build]+="$(press $((8 + 18 + 40)) $((2 + player_menu + 136 + 7))) "
    player_stop
    rm -rf "$bench_work/player"
  done
done

echo "A song chosen in the window to first sound (ms), medians of $runs rounds"
printf '%-10s %22s %22s %22s\n' "" "PLAY (module not loaded)" "NEXT (FLAC)" "a click on an entry (MP3)"
for build in "${builds[@]}"; do
  printf '%-10s %22s %22s %22s\n' "$build" "$(median_of_list "${play[$build]}")" "$(median_of_list "${next[$build]}")" \
    "$(median_of_list "${entry[$build]}")"
done
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

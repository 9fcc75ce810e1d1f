#!/usr/bin/env bash
# Launch with a song to first sound, beside other players: `vivarido FILE`, `audacious FILE`,
# `gst-launch-1.0 playbin uri=FILE` and `mpv FILE`, from exec until the first sample above the noise reaches
# the null sink's monitor, for each kind of song; then the hand-over: the song given to a second start while
# the player runs (with nothing played yet, or after a song has ended), from the second start's exec to
# sound, beside Audacious doing the same. Each program has a HOME of its own, made before the rounds: a warm GStreamer registry, and for
# Audacious its plug-in registry and the sound font for MIDI. Programs and kinds take turns within a round;
# medians of RUNS rounds. The ratio is to the best of Audacious and gst-launch; mpv is shown beside them.
# The player is a copy in a folder of its own (no remembered playlist, so no question). BEFORE_BUILD, the
# folder of another build of the player (main's, say), adds it as a column. A peer that is not installed is
# left out (apt-get install audacious mpv; they are not the player's packages).
# Needs an X display and a sound server:  bash scripts/test-session.sh bash bench/launch_to_sound.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_player.sh"
source "$here/sound_server.sh"
start_sound_bench
runs=${RUNS:-7}
write_tones "$media" 5
write_midi "$media/tune.mid" 10
kinds=(mp3 flac ogg opus m4a wma mid)
song() { [ "$1" = mid ] && echo "$media/tune.mid" || echo "$media/tone.$1"; }

copy_player() {  # NAME BUILD_FOLDER
  mkdir -p "$bench_work/$1"
  cp "$2/vivarido" "$2/vivarido-gstreamer.so" "$bench_work/$1/"
}
programs=(vivarido)
copy_player vivarido "${PLAYER_BUILD:-$player_root/build/src}"
if [ -n "${BEFORE_BUILD:-}" ]; then
  programs+=(before)
  copy_player before "$BEFORE_BUILD"
fi
command -v audacious >/dev/null && programs+=(audacious)
programs+=(gst-launch)
command -v mpv >/dev/null && programs+=(mpv)

for program in "${programs[@]}"; do
  mkdir -p "$bench_work/home-$program"
  HOME=$bench_work/home-$program gst-inspect-1.0 >/dev/null 2>&1
done
if [[ " ${programs[*]} " == *" audacious "* ]]; then
  mkdir -p "$bench_work/home-audacious/.config/audacious"
  font=$(ls /usr/share/sounds/sf2/*.sf2 2>/dev/null | head -n 1)
  printf '[amidiplug]\nfsyn_soundfont_file=%s\n' "$font" > "$bench_work/home-audacious/.config/audacious/config"
fi

command_for() {  # PROGRAM FILE → the command line that plays FILE
  case $1 in
    vivarido | before) echo "$bench_work/$1/vivarido $2" ;;
    audacious) echo "audacious $2" ;;
    gst-launch) echo "gst-launch-1.0 -q playbin uri=file://$2" ;;
    mpv) echo "mpv --no-terminal $2" ;;
  esac
}

gone() {  # PROGRAM : waits until no copy of it runs, so that no start hands its song to a running one
  local pattern
  case $1 in
    vivarido | before) pattern="^$bench_work/$1/vivarido" ;;
    audacious) pattern="^audacious" ;;
    *) return 0 ;;
  esac
  while pgrep -f "$pattern" >/dev/null; do sleep 0.05; done
}

first_sound() {  # PROGRAM SECONDS COMMAND... → milliseconds, or "-"
  local program=$1 within=$2
  shift 2
  HOME=$bench_work/home-$program "$media_bench" first-sound "$monitor" "$within" -- "$@" 2>/dev/null || echo -
  gone "$program"
  sleep 0.3
}

# Each program plays each kind once before the rounds: its caches are warm, and what it cannot play is left
# out of the rounds instead of costing a wait each time.
declare -A plays times
for program in "${programs[@]}"; do
  for kind in "${kinds[@]}"; do
    # shellcheck disable=SC2046
    [ "$(first_sound "$program" 5 $(command_for "$program" "$(song "$kind")"))" != - ] && plays[$program.$kind]=1
  done
done

for _ in $(seq "$runs"); do
  for kind in "${kinds[@]}"; do
    for program in "${programs[@]}"; do
      [ -n "${plays[$program.$kind]:-}" ] || continue
      # shellcheck disable=SC2046
      times[$program.$kind]+="$(first_sound "$program" 10 $(command_for "$program" "$(song "$kind")")) "
    done
  done
done

median_of() { median_of_list "${times[$1]:-}"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2fx", a / b }'; }
best_of() { printf '%s\n' "$@" | grep -v '^-$' | sort -n | head -n 1 | grep . || echo -; }

echo "Launch to first sound (ms), medians of $runs interleaved rounds"
printf '%-6s' kind
for program in "${programs[@]}"; do printf ' %11s' "$program"; done
printf ' %11s %13s\n' "best peer" "vivarido/best"
for kind in "${kinds[@]}"; do
  printf '%-6s' "$kind"
  for program in "${programs[@]}"; do printf ' %11s' "$(median_of "$program.$kind")"; done
  best=$(best_of "$(median_of "audacious.$kind")" "$(median_of "gst-launch.$kind")")
  printf ' %11s %13s\n' "$best" "$(ratio "$(median_of "vivarido.$kind")" "$best")"
done
echo "best peer: the better of Audacious and gst-launch-1.0 playbin; goal: vivarido/best at most 1.00x for every kind"

# The hand-over: a running player is given a song by a second start; the player was started with nothing
# (for Vivarido: GStreamer not loaded), or with a blip of a song that has ended since (GStreamer loaded).
sox -n -r 44100 -c 2 -b 16 "$media/blip.wav" synth 0.1 sine 440 gain -6
hand_over_players=(vivarido)
[ -n "${BEFORE_BUILD:-}" ] && hand_over_players+=(before)
[[ " ${programs[*]} " == *" audacious "* ]] && hand_over_players+=(audacious)
declare -A handed
hand_over() {  # STATE PROGRAM KIND → milliseconds from the second start to sound, or "-"
  local running
  # shellcheck disable=SC2046
  HOME=$bench_work/home-$2 $(command_for "$2" "$([ "$1" = played ] && echo "$media/blip.wav")") >/dev/null 2>&1 &
  running=$!
  # Its window is up, the blip is over, and it has had a moment to settle.
  if timeout 10 xdotool search --sync --onlyvisible --pid "$running" --name . >/dev/null 2>&1; then
    sleep 0.8
    # shellcheck disable=SC2046
    HOME=$bench_work/home-$2 "$media_bench" first-sound "$monitor" 10 -- $(command_for "$2" "$(song "$3")") \
      2>/dev/null || echo -
  else
    echo -
  fi
  kill "$running" 2>/dev/null; wait "$running" 2>/dev/null || true
  gone "$2"
  sleep 0.3
}
for _ in $(seq "$runs"); do
  for kind in "${kinds[@]}"; do
    for state in nothing played; do
      for program in "${hand_over_players[@]}"; do
        [ -n "${plays[$program.$kind]:-}" ] || continue
        handed[$state.$program.$kind]+="$(hand_over "$state" "$program" "$kind") "
      done
    done
  done
done
echo
echo "Hand-over to first sound (ms): a second start given the song; the running player started with nothing,"
echo "or with a song that has ended since"
printf '%-6s' kind
for state in nothing played; do
  for program in "${hand_over_players[@]}"; do printf ' %16s' "$program/$state"; done
  printf ' %15s' "vivarido/aud."
done
echo
for kind in "${kinds[@]}"; do
  printf '%-6s' "$kind"
  for state in nothing played; do
    for program in "${hand_over_players[@]}"; do
      printf ' %16s' "$(median_of_list "${handed[$state.$program.$kind]:-}")"
    done
    printf ' %15s' "$(ratio "$(median_of_list "${handed[$state.vivarido.$kind]:-}")" \
      "$(median_of_list "${handed[$state.audacious.$kind]:-}")")"
  done
  echo
done
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

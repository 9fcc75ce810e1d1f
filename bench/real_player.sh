# Sourced by the benchmarks that drive the real program as a user does, under the test session's X display:
# a copy of the built player (with its media module beside it) in a folder of its own, whose remembered
# playlist it is told to load, its buttons pressed with xdotool, its figures read from /proc.
# PLAYER_BUILD names the folder of the built player; PLAYER_WRAPPER, a command to start it with (e.g. "env X=1").

player_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# player_start FOLDER ENTRY... : starts the player from FOLDER with a remembered playlist of ENTRY...,
# answers its question with Yes, and sets player_pid and player_window.
player_start() {
  local folder=$1 built=${PLAYER_BUILD:-$player_root/build/src}
  shift
  for f in vivarido vivarido-gstreamer.so; do
    [ -e "$built/$f" ] || { echo "$built/$f not found: build the player first or set PLAYER_BUILD" >&2; exit 1; }
  done
  mkdir -p "$folder"
  cp "$built/vivarido" "$built/vivarido-gstreamer.so" "$folder/"
  printf '%s\r\n' "$@" > "$folder/tunzel.msl"
  # Its output goes to a file: inside $(...) the player must not hold the caller's pipe open.
  ${PLAYER_WRAPPER:-} "$folder/vivarido" >>"$folder/output.txt" 2>&1 &
  player_pid=$!
  local question
  question=$(player_wait_for_window "^Confirm\$")
  # "Vivarido has located your last playlist. Load this playlist?" Yes is the default button.
  xdotool windowfocus --sync "$question" key Return
  player_window=$(player_wait_for_window "^V I V A R I D O ")
  # The layout's places are below the menu bar, whose height is the window's height beyond its 339 pixels.
  player_menu=$(( $(xwininfo -id "$player_window" | awk '/Height:/ {print $2}') - 339 ))
}

player_wait_for_window() {  # TITLE_PATTERN → the id of the player's mapped window whose title matches
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --all --onlyvisible --pid "$player_pid" --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$player_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the player showed no window titled like \"$1\"" >&2
  player_stop
  exit 1
}

# player_press PLAY|NEXT : a left click in the middle of the button (Panel2 lies at 8,2).
player_press() {
  local x
  case $1 in
    PLAY) x=20 ;;
    NEXT) x=274 ;;
    *) echo "no button $1" >&2; exit 1 ;;
  esac
  xdotool mousemove --window "$player_window" $((8 + x + 55)) $((2 + player_menu + 16 + 55)) click 1
}

player_stop() {
  kill "$player_pid" 2>/dev/null || true
  wait "$player_pid" 2>/dev/null || true
}

# process_figures PID → "RSS_KB SHARED_OBJECTS THREADS OPEN_FILES"
process_figures() {
  local pid=$1
  printf '%s %s %s %s\n' "$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")" \
    "$(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u | wc -l)" \
    "$(ls "/proc/$pid/task" | wc -l)" "$(ls "/proc/$pid/fd" | wc -l)"
}

# cpu_ticks PID → user + system clock ticks used so far
cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# sound_flowing → true while some program sends sound to the sound server
sound_flowing() {
  [ -n "$(pactl list short sink-inputs 2>/dev/null)" ]
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# median_of_list "VALUE..." → the median of the values that are not "-" (a run that gave none), or "-"
median_of_list() {
  local m
  m=$(printf '%s\n' $1 | grep -v '^-$' | median)
  echo "${m:--}"
}

# Test media: write_midi FILE NOTES : a type-0 MIDI file of NOTES quarter notes at 120 bpm (half a second each).
write_midi() {
  local file=$1 notes=$2 length
  length=$((notes * 8 + 4))
  {
    printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk'
    printf "\\x$(printf %02x $((length >> 24 & 255)))\\x$(printf %02x $((length >> 16 & 255)))"
    printf "\\x$(printf %02x $((length >> 8 & 255)))\\x$(printf %02x $((length & 255)))"
    for i in $(seq "$notes"); do
      printf "\\x00\\x90\\x$(printf %02x $((60 + i % 12)))\\x64\\x60\\x80\\x$(printf %02x $((60 + i % 12)))\\x00"
    done
    printf '\x00\xff\x2f\x00'
  } > "$file"
}

# write_tones FOLDER SECONDS : tone.wav, .mp3, .wma, .flac, .ogg (Vorbis), .opus and .m4a (AAC) of that length
write_tones() {
  sox -n -r 44100 -c 2 -b 16 "$1/tone.wav" synth "$2" sine 440 gain -6
  local encoder
  for encoder in mp3:libmp3lame wma:wmav2 flac:flac ogg:libvorbis opus:libopus m4a:aac; do
    ffmpeg -loglevel error -y -i "$1/tone.wav" -c:a "${encoder#*:}" "$1/tone.${encoder%%:*}"
  done
}

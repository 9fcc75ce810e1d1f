#!/usr/bin/env bash
# A music library of FILES (100,000) small files in FOLDERS (10,000) album folders, kept as
# Music/Artist N/Album N/N Title.mp3 on local disk, dropped on the real player as a file manager drops it,
# ROUNDS (3) times, each on a player just started with an empty list. For each: the time from the drop to
# the list shown, the longest the window's thread took to answer a probe (MPRIS Properties.Get every 5 ms)
# meanwhile, and the player's resident memory idle and at its highest; beside them, the time of
# `find DIR -type f | sort` on the same tree. Then, the same for another player's playlist (M3U) of
# M3U_ENTRIES (1,000,000; 0 for none) entries naming the tree's files, dropped once.
# Needs the test session's X display, sound server and bus:  bash scripts/test-session.sh bash bench/library_drop.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_player.sh"
bench=${DROP_BENCH:-$player_root/build/bench/vivarido_library_drop_bench}
[ -x "$bench" ] || { echo "vivarido_library_drop_bench not found; build it or set DROP_BENCH" >&2; exit 1; }
built=${PLAYER_BUILD:-$player_root/build/src}
files=${FILES:-100000}
folders=${FOLDERS:-10000}
rounds=${ROUNDS:-3}

work=$(mktemp -d "${TREE_PARENT:-/var/tmp}/vivarido-library.XXXXXX")
cleanup() {
  [ -n "${player_pid:-}" ] && player_stop
  rm -rf "$work"
}
trap cleanup EXIT

echo "making $files files in $folders folders under $work/Music ..."
python3 - "$work/Music" "$files" "$folders" <<'EOF'
import os, sys
root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
artists = max(1, int(folders ** 0.5))
per_folder = files // folders
for folder in range(folders):
    path = os.path.join(root, "Artist %d" % (folder % artists + 1), "Album %d" % (folder // artists + 1))
    os.makedirs(path)
    for track in range(per_folder):
        open(os.path.join(path, "%d Title of the song.mp3" % (track + 1)), "w").close()
EOF
sync

# find and sort, warm as the player will find the tree: the median of five.
find "$work/Music" -type f | sort >/dev/null
find_ms=()
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  find "$work/Music" -type f | sort >/dev/null
  find_ms+=($(( ($(date +%s%N) - start) / 1000000 )))
done
find_median=$(printf '%s\n' "${find_ms[@]}" | median)

# dropped NAME ROUND : starts a player of its own with an empty list, drops NAME on it and sets line to the figures.
dropped() {
  local folder="$work/player-$2"
  mkdir -p "$folder"
  cp "$built/vivarido" "$built/vivarido-gstreamer.so" "$folder/"
  "$folder/vivarido" >>"$folder/output.txt" 2>&1 &
  player_pid=$!
  player_window=$(player_wait_for_window "^V I V A R I D O ")
  # Settled: on the bus, its first paint done, its memory as it stays idle.
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.vivarido /org/mpris/MediaPlayer2 \
      org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 2
  line=$("$bench" "$1" "$player_pid" "$player_window") || {
    echo "round $2 failed; the player said:" >&2
    cat "$folder/output.txt" >&2
    exit 1
  }
  player_stop
  player_pid=
}

results=()
for round in $(seq "$rounds"); do
  dropped "$work/Music" "$round"
  results+=("$line")
done
m3u_entries=${M3U_ENTRIES:-1000000}
if [ "$m3u_entries" -gt 0 ]; then
  (cd "$work" && find Music -type f | sort) | awk -v n="$m3u_entries" '{a[NR] = $0} END {for (i = 0; i < n; i++) print a[i % NR + 1]}' \
    > "$work/library.m3u"
  dropped "$work/library.m3u" m3u
  playlist_line=$line
fi

printf '\n%-44s %12s\n' "tree" "$files files in $folders folders"
printf '%-44s %12s\n' "find DIR -type f | sort (ms, median of 5)" "$find_median"
printf '%-6s %14s %16s %14s %14s %14s %8s\n' round "drop→shown ms" "longest stall ms" "idle RSS MB" "peak RSS MB" "rise MB" probes
round=0
for line in "${results[@]}"; do
  round=$((round + 1))
  read -r shown stall idle peak hwm probes <<<"$line"
  printf '%-6s %14s %16s %14.1f %14.1f %14.1f %8s\n' "$round" "$shown" "$stall" \
    "$(echo "$idle / 1024" | bc -l)" "$(echo "$peak / 1024" | bc -l)" "$(echo "($peak - $idle) / 1024" | bc -l)" "$probes"
done
if [ -n "${playlist_line:-}" ]; then
  read -r shown stall idle peak hwm probes <<<"$playlist_line"
  printf '%-6s %14s %16s %14.1f %14.1f %14.1f %8s   (an M3U of %s entries)\n' m3u "$shown" "$stall" \
    "$(echo "$idle / 1024" | bc -l)" "$(echo "$peak / 1024" | bc -l)" "$(echo "($peak - $idle) / 1024" | bc -l)" \
    "$probes" "$m3u_entries"
fi
echo "goals: list shown within 2x find's time ($((2 * find_median)) ms), no stall over 100 ms, peak at most 40 MB above idle"

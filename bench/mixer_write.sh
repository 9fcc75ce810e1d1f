#!/usr/bin/env bash
# Median time of one speaker-volume write through the mixer component on the real mixer (ALSA's default
# mixer on the sound server's null sink), over WRITES writes (1,000 unless told).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/sound_server.sh"
bench=${MIXER_BENCH:-}
for candidate in "$bench" "$root/build/bench/vivarido_mixer_bench" "$root/build-mixer/bench/vivarido_mixer_bench"; do
  [ -n "$candidate" ] && [ -x "$candidate" ] && { bench=$candidate; break; }
done
[ -x "$bench" ] || { echo "vivarido_mixer_bench not found; build it or set MIXER_BENCH" >&2; exit 1; }
ensure_sound_server
"$bench" "${WRITES:-1000}"
echo "target: well under one frame (16 ms), so that dragging the slider never stalls the window"

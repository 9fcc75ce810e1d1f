# Sourced by the benchmark scripts: makes sure a sound server with a null sink is reachable.
# Starts a private headless PulseAudio when none answers, and stops it when the script exits.

bench_cleanup_pids=()
bench_cleanup() {
  local i  # listeners first, then the server they listen to
  for ((i = ${#bench_cleanup_pids[@]} - 1; i >= 0; i--)); do
    kill "${bench_cleanup_pids[i]}" 2>/dev/null; wait "${bench_cleanup_pids[i]}" 2>/dev/null
  done
  [ -n "${bench_runtime:-}" ] && rm -rf "$bench_runtime"
  [ -n "${bench_work:-}" ] && rm -rf "$bench_work"
  return 0
}
trap bench_cleanup EXIT

ensure_sound_server() {
  if ! pactl info >/dev/null 2>&1; then
    bench_runtime=$(mktemp -d)
    export XDG_RUNTIME_DIR=$bench_runtime PULSE_RUNTIME_PATH=$bench_runtime/pulse PULSE_STATE_PATH=$bench_runtime/state
    chmod 700 "$bench_runtime"
    printf 'load-module module-native-protocol-unix\nload-module module-null-sink sink_name=null\nset-default-sink null\n' \
      > "$bench_runtime/pa.pa"
    pulseaudio --daemonize=no -n --file="$bench_runtime/pa.pa" --exit-idle-time=-1 --disallow-exit \
      --use-pid-file=no >/dev/null 2>&1 &
    bench_cleanup_pids+=($!)
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  monitor="$(pactl get-default-sink).monitor"
  # An idle sink holds back the start of playback; keep one listener attached throughout.
  parec --latency-msec=20 -d "$monitor" >/dev/null &
  bench_cleanup_pids+=($!)
  sleep 2.5
}

# The start the sound benchmarks share: the measuring tool, a sound server, and a scratch folder ($bench_work,
# removed at exit) with a folder for the songs they make ($media).
start_sound_bench() {
  find_media_bench
  ensure_sound_server
  bench_work=$(mktemp -d)
  media=$bench_work/media
  mkdir -p "$media"
}

find_media_bench() {
  local root; root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  media_bench=${MEDIA_BENCH:-}
  for candidate in "$media_bench" "$root/build/bench/vivarido_media_bench" "$root/build-media/bench/vivarido_media_bench"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && { media_bench=$(realpath "$candidate"); return 0; }
  done
  echo "vivarido_media_bench not found; build target vivarido_media_bench or set MEDIA_BENCH" >&2
  exit 1
}

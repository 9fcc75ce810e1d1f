#!/usr/bin/env bash
# Runs a command inside a private desktop session for tests: Xvfb, a PulseAudio daemon whose
# default sink is a null sink, and a D-Bus session bus. Stops all of it afterwards.
set -euo pipefail

session=$(mktemp -d /tmp/vivarido-session.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT

# A free display number: the first without a lock file.
display=90
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do display=$((display + 1)); done
# -noreset: a client connecting just as the last one leaves would otherwise find the server resetting.
Xvfb ":${display}" -screen 0 1024x768x24 -nolisten tcp -noreset >"$session/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":${display}"
# Started from a Wayland desktop, Qt would otherwise put the tests' windows on it.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE QT_QPA_PLATFORM

export XDG_RUNTIME_DIR="$session/runtime" PULSE_RUNTIME_PATH="$session/runtime/pulse"
export PULSE_STATE_PATH="$session/pulse-state" HOME="${HOME:-$session}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER
cat >"$session/pa.pa" <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=null
set-default-sink null
PA
pulseaudio --daemonize=no -n --file="$session/pa.pa" --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no >"$session/pulse.log" 2>&1 &
pids+=($!)

for _ in $(seq 1 100); do
  if pactl info >/dev/null 2>&1 && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then break; fi
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start:"; cat "$session/pulse.log"; exit 1; }
xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 || { echo "Xvfb did not start:"; cat "$session/xvfb.log"; exit 1; }

# An idle null sink holds back the start of playback; a listener keeps it running.
parec --latency-msec=20 -d null.monitor >/dev/null 2>&1 &
pids+=($!)

status=0
dbus-run-session -- "$@" || status=$?
exit "$status"

#!/usr/bin/env bash
# Playlist size: a remembered playlist of ENTRIES (default 100,000) loaded and shown, scrolled, saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "${PLAYLIST_BENCH:-$root/build/bench/vivarido_playlist_bench}" "${ENTRIES:-100000}"

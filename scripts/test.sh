#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test in a private headless session
# (its own X display, sound server with a silent sink, and D-Bus), so nothing plays aloud.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
exec bash "$here/scripts/test-session.sh" \
  ctest --test-dir "$here/build" --output-on-failure --timeout 600 "$@"

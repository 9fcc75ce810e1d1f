#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/build.sh"
exec "$here/build/src/vivarido"

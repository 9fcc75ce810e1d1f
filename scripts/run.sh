#!/usr/bin/env bash
# Starts the player: installs the Debian packages it needs that are missing, builds what it needs to run
# (the program and its media module; no tests or benchmarks), then starts it with the arguments given.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
echo "Checking the Debian packages the player needs"
bash "$here/scripts/install-deps.sh" --player
echo "Building the player into build/ (a first build takes several minutes)"
bash "$here/scripts/build.sh" vivarido
echo "Starting the player"
exec "$here/build/src/vivarido" "$@"

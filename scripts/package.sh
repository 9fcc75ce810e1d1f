#!/usr/bin/env bash
# Builds the Debian package build/vivarido_1.41_amd64.deb (cpack -G DEB) and checks it with lintian.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
cd "$here/build"
cpack -G DEB
lintian --fail-on error vivarido_*.deb

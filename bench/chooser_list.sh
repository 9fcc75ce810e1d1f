#!/usr/bin/env bash
# The chooser's lists entering a folder of 10,000 media files, beside a plain readdir + sort of it,
# and the memory the lists take with that folder shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The driver named by CHOOSER_BENCH, or else the newest one built.
bench=${CHOOSER_BENCH:-$(ls -t "$root"/build*/bench/vivarido_chooser_bench 2>/dev/null | head -n 1)}
[ -x "$bench" ] || { echo "vivarido_chooser_bench not found; build it or set CHOOSER_BENCH" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/big" "$work/other"
# Six kinds of media, a few in upper case, names of realistic length.
(cd "$work/big" && awk 'BEGIN {
  split("mp3 wav wma asf mid kar MP3", ext, " ")
  for (i = 0; i < 10000; i++) printf "Artist %03d - Track %04d.%s\n", i % 400, i, ext[i % 7 + 1]
}' | tr '\n' '\0' | xargs -0 touch)
echo "folder: $(ls -U "$work/big" | wc -l) files"
QT_QPA_PLATFORM=offscreen "$bench" "$work/big" "$work/other" "${RUNS:-21}"
echo "target: under 100 ms, within 3x of the plain readdir + sort"

#!/usr/bin/env bash
# The Debian package as cpack makes it from this build: its name, dependencies and contents, its menu entry
# and AppStream description as their validators see them, lintian finding no error, and the program
# unpacked into a throwaway root playing a file with its module.
# Usage: check-package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
player=
cleanup() {
  if [ -n "$player" ]; then kill "$player" 2>/dev/null || true; wait "$player" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/out/vivarido_1.41_amd64.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vivarido ] || fail "package name $(field Package)"
[ "$(field Version)" = 1.41 ] || fail "version $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "architecture $(field Architecture)"
depends=$(field Depends)
# Found by dpkg-shlibdeps from the program and its module, and named for what playbin loads at run time.
for needed in libqt6widgets6 libqt6dbus6 libgstreamer1.0-0 libasound2 libcdio19 \
              gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad \
              gstreamer1.0-plugins-ugly gstreamer1.0-libav "timgm6mb-soundfont | sf2-soundfont-gm" qt6-wayland; do
  case "$depends" in *"$needed"*) ;; *) fail "Depends lacks $needed: $depends" ;; esac
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for file in ./usr/bin/vivarido ./usr/lib/vivarido/vivarido-gstreamer.so \
            ./usr/share/applications/vivarido.desktop ./usr/share/metainfo/org.example.vivarido.metainfo.xml \
            ./usr/share/icons/hicolor/48x48/apps/vivarido.png ./usr/share/icons/hicolor/64x64/apps/vivarido.png \
            ./usr/share/icons/hicolor/256x256/apps/vivarido.png ./usr/share/man/man1/vivarido.1.gz \
            ./usr/share/doc/vivarido/copyright ./usr/share/doc/vivarido/changelog.gz; do
  grep -qxF "$file" "$work/contents" || fail "missing $file"
done

root="$work/root"
dpkg -x "$deb" "$root"
grep -qx 'Exec=vivarido %F' "$root/usr/share/applications/vivarido.desktop" || fail "the menu entry does not take files"
grep -q '^MimeType=.*audio/mpeg;' "$root/usr/share/applications/vivarido.desktop" || fail "the menu entry names no types"
desktop-file-validate "$root/usr/share/applications/vivarido.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.vivarido.metainfo.xml" || fail "appstreamcli"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian found errors"; }

# The unpacked program finds its module where the package puts it and plays.
if ! pactl info >/dev/null 2>&1 || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${DISPLAY:-}" ]; then
  echo "no sound server, session bus or display: the unpacked program is not started"
  exit 0
fi
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 5 sine 440 gain -6
env -u QT_QPA_PLATFORM "$root/usr/bin/vivarido" "$work/tone.wav" >"$work/player.log" 2>&1 &
player=$!
status=
for _ in $(seq 100); do
  status=$(gdbus call --session -d org.mpris.MediaPlayer2.vivarido -o /org/mpris/MediaPlayer2 \
             -m org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player PlaybackStatus 2>/dev/null || true)
  case "$status" in *Playing*) break ;; esac
  sleep 0.1
done
case "$status" in *Playing*) ;; *) cat "$work/player.log"; fail "the unpacked program does not play: $status" ;; esac
echo "package checked"

#!/usr/bin/env bash
# Installs the Debian packages that Vivarido needs; the one list of them.
#   install-deps.sh           everything: building and running the player, testing, benchmarks, packaging
#   install-deps.sh --player  only what building and running the player needs (scripts/run.sh)
# Skips what is already installed; non-interactive; runs as root or through sudo.
set -euo pipefail

# Building the player (configuring the build needs GoogleTest as well) and what it loads while it runs.
player=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev libgtest-dev libgmock-dev qt6-wayland
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-alsa gstreamer1.0-pulseaudio gstreamer1.0-x
  timgm6mb-soundfont
  libasound2-dev libasound2-plugins libpulse-dev
  libcdio-dev libfontconfig-dev libpng-dev
  fonts-comic-neue
)
# The tests' private session (display, sound server, bus) and fixtures, the screen reader and the headless
# Wayland compositors the desktop tests run, the sanitized and fuzz runs, and the package's checks. Not for run.sh: a desktop has its own sound server, which pulseaudio would replace.
tools=(
  gstreamer1.0-tools gstreamer1.0-plugins-base-apps
  alsa-utils pulseaudio pulseaudio-utils libcdio-utils
  xvfb xauth xdotool trayer openbox x11-utils x11-apps imagemagick dbus-x11 at-spi2-core python3-pyatspi
  orca speech-dispatcher weston mutter xwayland
  sox libsox-fmt-all ffmpeg
  clang libclang-rt-14-dev
  dbus-daemon libglib2.0-bin util-linux time
  dpkg-dev file xz-utils lintian appstream desktop-file-utils
)

case "${1:-}" in
  --player) packages=("${player[@]}") ;;
  "") packages=("${player[@]}" "${tools[@]}") ;;
  *) echo "usage: install-deps.sh [--player]" >&2; exit 2 ;;
esac

installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$NF == "installed" { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing ${#missing[@]} Debian packages (this takes a few minutes): ${missing[*]}"
log=$(mktemp "${TMPDIR:-/tmp}/vivarido-install.XXXXXX")
export DEBIAN_FRONTEND=noninteractive
if ! { "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq &&
       "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 \
         install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "Installing the packages failed; the whole output is in $log" >&2
  exit 1
fi
rm -f "$log"

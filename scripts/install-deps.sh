#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vivarido need.
# Skips what is already installed; non-interactive; runs as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev libgtest-dev libgmock-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  gstreamer1.0-plugins-base-apps gstreamer1.0-alsa gstreamer1.0-pulseaudio gstreamer1.0-x
  timgm6mb-soundfont
  libasound2-dev libasound2-plugins libpulse-dev alsa-utils pulseaudio pulseaudio-utils
  libcdio-dev libcdio-utils libfontconfig-dev libpng-dev
  xvfb xauth xdotool trayer openbox x11-utils x11-apps imagemagick dbus-x11
  fonts-comic-neue sox libsox-fmt-all ffmpeg
  clang libclang-rt-14-dev
  dbus-daemon libglib2.0-bin util-linux
  dpkg-dev file xz-utils lintian appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 \
  install -y -qq --no-install-recommends "${missing[@]}"

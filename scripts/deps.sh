#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kolvena need, only those missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-svg-dev
  fonts-open-sans fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
  libcurl4-openssl-dev
  libavcodec-dev nasm xz-utils
  portaudio19-dev
  lame ffmpeg
  python3 openssl curl
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nginx-light icecast2 ezstream
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

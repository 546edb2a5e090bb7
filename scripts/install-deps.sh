#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and plays with.
# Idempotent: when every package is already there it only asks dpkg and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  zlib1g-dev libpng-dev libjpeg-dev
  libogg-dev libvorbis-dev libopenal-dev libopenal1
  libfreetype-dev fonts-dejavu-core
  libx11-dev libxrandr-dev libxss-dev libxext-dev libxtst-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0 libglu1-mesa
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
  xvfb xauth xdotool x11-xserver-utils
  ffmpeg desktop-file-utils graphviz parallel
  python3-minimal
  clang libclang-rt-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

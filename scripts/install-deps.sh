#!/usr/bin/env bash
# Installs the Debian packages the project needs, in two sets:
#   scripts/install-deps.sh play   what building and playing the show needs
#                                  (compiler, libraries, GL, ffmpeg): ./play
#   scripts/install-deps.sh        the above and what testing adds (the test
#                                  and benchmark libraries, the virtual X
#                                  server and its input tools, clang and the
#                                  fuzzing runtime, ...): ./test, CI, make
# Idempotent: when every package is already there it only asks dpkg and returns.
set -euo pipefail

PLAY_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libpng-dev libjpeg-dev
  libogg-dev libvorbis-dev libopenal-dev libopenal1
  libfreetype-dev fonts-dejavu-core
  libx11-dev libxrandr-dev libxss-dev libxext-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0 libglu1-mesa
  libegl-dev libegl1 libegl-mesa0
  ffmpeg
)
TEST_PACKAGES=(
  git libxtst-dev
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
  xvfb xauth xdotool x11-xserver-utils
  desktop-file-utils graphviz parallel python3-minimal clang-format
  libassimp-dev assimp-utils assimp-testmodels libtomlplusplus-dev
  clang libclang-rt-dev
)

case "${1:-all}" in
play) PACKAGES=("${PLAY_PACKAGES[@]}") ;;
all) PACKAGES=("${PLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
*)
  echo "usage: scripts/install-deps.sh [play|all]" >&2
  exit 2
  ;;
esac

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

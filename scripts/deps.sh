#!/usr/bin/env bash
# Installs what Morlavi needs to build, run and test, from Debian's packages.
# Only missing packages are installed; nothing is done when all are present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-image-formats-plugins libgl-dev
  libqt6opengl6-dev libmpv-dev libmpv2 libgl1-mesa-dri
  fonts-wqy-microhei
)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(xvfb xauth xdotool xclip x11-utils imagemagick clang libclang-rt-14-dev python3
    desktop-file-utils appstream dpkg-dev file clang-format git
    mpv ffmpeg # a headless player on a cleaned stream, and the clips it plays
    fonts-noto-cjk) # the other CJK font the package accepts: the scaling check draws the windows in both
elif [[ "${1:-}" == "--bench" ]]; then
  packages+=(xvfb xauth) # the window benchmarks also run on an X server
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

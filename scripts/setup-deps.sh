#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing. As root it runs apt-get itself; otherwise it says what to run.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config nlohmann-json3-dev
  libpng-dev zlib1g-dev libzopfli-dev libjpeg-dev libgif-dev libopenjp2-7-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev libfribidi-dev
  fonts-dejavu-core fonts-liberation fonts-wine fonts-noto-cjk fonts-noto-color-emoji
  fonts-lohit-deva fonts-tlwg-garuda-ttf
  fonts-unifont xfonts-unifont
  libgtest-dev googletest libbenchmark-dev
  qt6-base-dev qt6-svg-dev libgl-dev libxcb1-dev libxcb-ewmh-dev libdw-dev
  xvfb dbus-daemon openbox xdotool xclip
  weston qt6-wayland xwayland wl-clipboard
  shared-mime-info desktop-file-utils xdg-utils libglib2.0-bin
  appstream dpkg-dev file lintian
  gifsicle apngdis optipng zopfli imagemagick time
  libboost-dev libssl-dev python3 curl nginx-light wrk systemd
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

if [ "$(id -u)" -ne 0 ]; then
  echo "These packages are missing: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
  echo "then run this command again." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, fuzz and run. Quiet and
# quick when everything is already present. Run as root (or with sudo available).
#   --bench also installs the judges of bench/compare_quantizers.sh (butteraugli, scikit-image).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev zlib1g-dev
  qt6-base-dev
  clang libclang-rt-14-dev
  imagemagick pngquant gifsicle libtiff-tools time libstb-dev libgdk-pixbuf2.0-bin
  fonts-noto-cjk xvfb xauth xdotool xclip x11-apps qt6-base-dev-tools qt6-translations-l10n
  parallel openssh-server openssh-client
  dpkg-dev lintian desktop-file-utils appstream libxml2-utils man-db bash-completion shared-mime-info
)
if [ "${1:-}" = --bench ]; then packages+=(butteraugli python3-skimage); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

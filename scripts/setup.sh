#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the screenshots need; only what is missing.
set -euo pipefail
packages=(build-essential cmake ninja-build clang clang-format libclang-rt-14-dev qt6-base-dev qt6-base-dev-tools
  qt6-svg-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils imagemagick
  fonts-noto-core fonts-dejavu-core hyperfine ccache libsqlite3-dev
  libtsk-dev libewf-dev pkg-config sleuthkit ewf-tools dosfstools mtools ntfs-3g e2fsprogs fdisk)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

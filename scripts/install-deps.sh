#!/usr/bin/env bash
# Installs, with apt-get and only when missing, every Debian package that the
# build, the program, the tests and the benchmarks need, and any named as arguments.
set -euo pipefail

packages=(
  # build tools
  g++ cmake ninja-build pkg-config git clang-format
  # libraries
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-qpa-plugins zlib1g-dev
  libtag1-dev libmpg123-dev libmp3lame-dev libsndfile1-dev libsamplerate0-dev
  libcdio-dev libcdio-paranoia-dev libburn-dev libdiscid-dev libxcb1-dev libcli11-dev
  libcurl4-openssl-dev libssl-dev libisal-dev
  fonts-dejavu-core fonts-liberation2
  # the manual page quelta(1), its check, and the Debian package (cpack -G DEB)
  help2man man-db dpkg-dev
  # https certificates; opening web links in the browser
  ca-certificates xdg-utils
  # outside checks used by the tests and benchmarks
  mpg123 lame mp3info id3v2 mp3val sox cd-paranoia bchunk cdrdao libcdio-utils python3-mutagen
  python3-libdiscid whipper parallel
  # test certificates for https; the download benchmark's reference and its server
  openssl curl nginx-light
  # real-window smoke test and accessibility check
  xvfb xauth xdotool python3-xlib at-spi2-core python3-pyatspi dbus-x11 imagemagick
)

# Extra packages named on the command line (fuzz/run.sh adds clang's).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

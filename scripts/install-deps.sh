#!/usr/bin/env bash
# Installs every Debian package Quorvex builds with, runs with and tests with.
# Idempotent: apt-get skips what is already there. Run as root (or through sudo).
set -euo pipefail

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev ccache
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6multimedia6 qt6-qpa-plugins qt6-svg-dev
  libgl-dev libegl-dev fonts-liberation2 fonts-dejavu-core
  # video
  libavformat-dev libavcodec-dev libavdevice-dev libavutil-dev libswscale-dev libswresample-dev
  libavfilter-dev libturbojpeg0-dev libv4l-dev ffmpeg
  # network and formats
  libcurl4-openssl-dev libssl-dev libmicrohttpd-dev libgnutls28-dev libminiupnpc-dev libpugixml-dev
  zlib1g-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-pil python3-gi gir1.2-gst-rtsp-server-1.0 gstreamer1.0-rtsp gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  python3-aiosmtpd microsocks openssl xvfb xauth iproute2 wrk time dbus
  chromium xdotool x11-apps gnutls-bin libnss3-tools sslscan
  # the Debian package and its checks (cpack's dependency list, desktop entry, metainfo, man page)
  dpkg-dev desktop-file-utils appstream groff-base lintian devscripts systemd-container
)

missing=()
# Node.js may come from elsewhere (it bundles npm); only ask Debian for it when absent.
if ! command -v npm >/dev/null 2>&1; then PACKAGES+=(nodejs npm); fi
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser end-to-end test drives Debian's Chromium with playwright-core from npm.
"$(dirname "$0")/../tests/e2e/install.sh"

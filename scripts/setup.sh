#!/usr/bin/env bash
# Installs the Debian packages Pressel needs to build and test, if missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config git clang-format-14
  libzint-dev libsodium-dev zlib1g-dev libuemf-dev
  libgtest-dev libbenchmark-dev
  libjpeg-dev libgif-dev zbar-tools zxing-cpp-tools
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libfontconfig-dev fonts-liberation2 fonts-wqy-zenhei
  qpdf poppler-utils poppler-data
  libreoffice-writer-nogui libreoffice-draw-nogui imagemagick
  libcups2-dev cups cups-client printer-driver-cups-pdf
  xvfb xdotool x11-utils
  lintian man-db
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with. Safe to run again:
# it only installs what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git python3 ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev
  nlohmann-json3-dev libcpp-httplib-dev libbrotli-dev brotli
  googletest libgtest-dev libgmock-dev
  nodejs
  xvfb xauth x11-utils openbox xdotool python3-gi gir1.2-gtk-3.0
  chromium chromium-driver
  tmux sqlite3 imagemagick xdg-utils
  fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# A node packaged without npm (Debian's own) needs Debian's npm beside it.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

bash "$(dirname "$0")/node-runtime.sh"

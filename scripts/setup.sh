#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing velta
# needs. Safe to run again: it installs nothing when all is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libfontconfig-dev
  libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils imagemagick poppler-utils
  fonts-ipafont-gothic fonts-noto-cjk
  netcat-openbsd openssl curl
  netbase
  libmicrohttpd-dev libical-dev
  libsodium-dev libsqlite3-dev nlohmann-json3-dev
  chromium
  dpkg-dev debhelper fakeroot lintian man-db librsvg2-bin systemd
  qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

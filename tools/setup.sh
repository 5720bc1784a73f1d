#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine; skips what is already there.
set -euo pipefail

packages=(cmake make g++-mingw-w64-i686 mingw-w64-i686-dev googletest
          g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev  # the 64-bit Explorer parts
          wine wine32:i386 wine64 xvfb xauth x11-utils imagemagick fonts-wine fp-utils nsis)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v i686-w64-mingw32-g++-posix >/dev/null; then missing+=(g++-mingw-w64-i686-posix); fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"

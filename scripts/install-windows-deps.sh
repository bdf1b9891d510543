#!/usr/bin/env bash
# Installs the system packages the Windows build and its tests need, once:
# the MinGW-w64 toolchain, Wine to run what it builds, zip for the release
# archive, and what builds SDL2 and GoogleTest from Debian's source
# packages. Nothing is installed when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build dpkg-dev ccache
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  wine wine64
  zip
)

exec bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"

#!/usr/bin/env bash
# Installs the system packages the build and the tests need, once: nothing
# is installed when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache lld
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev
  clang-format
  xvfb xauth xdotool x11-utils x11-apps openbox
  sox python3 python3-mido
)

exec bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"

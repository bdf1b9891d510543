#!/usr/bin/env bash
# windows-build.sh BUILD program|tests [JOBS]: configures BUILD for 64-bit
# Windows with MinGW-w64, in Release and without sanitizers (MinGW has
# none), on SDL2 and GoogleTest from the cache that build-windows-deps.sh
# fills, and builds tessarin.exe ("program") or it and every test binary
# with warnings as errors ("tests").
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$1
what=$2
jobs=${3:-$(nproc)}
prefix=$(JOBS="$jobs" bash "$root/scripts/build-windows-deps.sh" | tail -n 1)

options=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DTESSARIN_SANITIZE=OFF)
case "$what" in
  program) options+=(-DTESSARIN_TESTS=OFF) ;;
  tests) options+=(-DTESSARIN_TESTS=ON -DTESSARIN_WERROR=ON) ;;
  *)
    echo "windows-build.sh: program or tests, not '$what'" >&2
    exit 2
    ;;
esac
cmake -S "$root" -B "$build" -G Ninja "${options[@]}"
if [ "$what" = program ]; then
  cmake --build "$build" -j "$jobs" --target tessarin
else
  cmake --build "$build" -j "$jobs"
fi

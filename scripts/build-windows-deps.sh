#!/usr/bin/env bash
# Builds SDL2 and GoogleTest for 64-bit Windows from Debian's own source
# packages, with the MinGW-w64 toolchain, into a cache outside the clone
# (TESSARIN_WINDOWS_CACHE, default ~/.cache/tessarin-windows). A second run
# finds the stamp and builds nothing. Prints the prefix last.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${TESSARIN_WINDOWS_CACHE:-$HOME/.cache/tessarin-windows}"
prefix="$cache/prefix"
# The stamp names what was built, so a change of the recipe builds anew.
recipe="sdl2-static-gtest-1"
stamp="$prefix/.built-$recipe"
if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

# The sources come from Debian's archive: a deb-src line beside the deb one.
src_list=/etc/apt/sources.list.d/tessarin-deb-src.sources
if ! apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  suites=$(awk '/^Suites:/ {for (i = 2; i <= NF; i++) if ($i !~ /security/) printf "%s ", $i}' \
    /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$suites" ] || suites="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$suites" | $sudo_cmd tee "$src_list" >/dev/null
  $sudo_cmd apt-get update -qq
fi

work="$cache/src"
trap 'echo "build-windows-deps.sh: failed; the logs are in $work" >&2' ERR
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
cd "$work"
apt-get source -qq libsdl2 googletest >/dev/null 2>&1 || apt-get source libsdl2 googletest
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="${JOBS:-$(nproc)}"

sdl_dir=$(find . -maxdepth 1 -type d -name 'libsdl2-*' | sed -n 1,1p)
cmake -S "$sdl_dir" -B build-sdl2 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >build-sdl2.log
cmake --build build-sdl2 -j "$jobs" >>build-sdl2.log
cmake --install build-sdl2 >>build-sdl2.log
mkdir -p "$prefix/licences"
cp "$sdl_dir/LICENSE.txt" "$prefix/licences/SDL2.txt"

gtest_dir=$(find . -maxdepth 1 -type d -name 'googletest-*' | sed -n 1,1p)
cmake -S "$gtest_dir" -B build-gtest -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >build-gtest.log
cmake --build build-gtest -j "$jobs" >>build-gtest.log
cmake --install build-gtest >>build-gtest.log

rm -rf "$work"
touch "$stamp"
echo "$prefix"

#!/usr/bin/env bash
# windows-whole-game.sh LINUX_TESSARIN LINUX_MAKE_GAME_FOLDER WINDOWS_TESSARIN [LINUX_FAKE_MT32 WINDOWS_FAKE_MT32]:
# the Windows program's whole-game runs under Wine against the Linux
# binary's, headless, on the folder the Linux make-game-folder writes: the
# full key script and each sound card's title, and the full script again
# with the folder under a name beyond ASCII and given as Z:\...; every run
# checked as the whole-game test checks it, and the bytes of every
# screenshot, recording and file of the game folder the same on both (the
# tests' libmt32emu on both sides, where given, for /AR). Then a failing
# start of the Windows program on a desktop of its own (Xvfb and openbox,
# skipped with a line where they are missing): its box alone, ended by
# Return with exit 1; and its game window there, read from the X server:
# the title's start menu as the run's screenshots show it, ended by Alt+F4
# with exit 0.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 3 ] && [ $# -ne 5 ]; then
  echo "usage: windows-whole-game.sh LINUX_TESSARIN LINUX_MAKE_GAME_FOLDER WINDOWS_TESSARIN" \
    "[LINUX_FAKE_MT32 WINDOWS_FAKE_MT32]" >&2
  exit 2
fi
linux=$1
maker=$2
windows=$3
shift 3
for tool in wine wineserver; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "windows-whole-game: no $tool here (scripts/install-windows-deps.sh installs it)" >&2
    exit 1
  fi
done
script=$root/tests/whole_game/whole_game_test.py
# Wine's names beyond ASCII, in UTF-8 whatever the caller's locale.
export LC_ALL=C.UTF-8

status=0
python3 "$script" "$linux" "$maker" compare "$windows" "$@" || status=1
bash "$root/scripts/run-on-desktop.sh" python3 "$script" "$windows" "$maker" box || status=1
bash "$root/scripts/run-on-desktop.sh" python3 "$script" "$windows" "$maker" window || status=1
exit $status

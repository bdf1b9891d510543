#!/usr/bin/env bash
# windows-dist.sh BUILD ZIP: the release archive of a Windows build:
# tessarin.exe, the README and the licence texts of what the program has
# linked in (SDL2, the MinGW-w64 run-time with winpthreads, GCC's run-time
# libraries). The program is linked whole, so it needs no DLL but those
# Windows brings: any other DLL it names fails the archive.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$1
zip=$2
program="$build/tessarin.exe"
prefix=$(bash "$root/scripts/build-windows-deps.sh" | tail -n 1)

# The DLLs of Windows itself that the program and SDL2 call.
system_dlls="advapi32 gdi32 imm32 kernel32 msvcrt ole32 oleaut32 setupapi shell32 user32 version winmm"
needed=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u)
echo "tessarin.exe needs: $(echo "$needed" | tr '\n' ' ')"
for dll in $needed; do
  case " $system_dlls " in
    *" ${dll%.dll} "*) ;;
    *)
      echo "windows-dist.sh: tessarin.exe needs $dll, which Windows does not bring" >&2
      exit 1
      ;;
  esac
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top="$stage/tessarin-windows-x86_64"
mkdir -p "$top/licences"
cp "$program" "$root/README.md" "$top/"
cp "$prefix/licences/SDL2.txt" "$top/licences/SDL2.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$top/licences/mingw-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$top/licences/gcc-runtime.txt"

mkdir -p "$(dirname "$zip")"
zip_path="$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")"
rm -f "$zip_path"
(cd "$stage" && zip -q -X -r "$zip_path" tessarin-windows-x86_64)
echo "windows-dist.sh: $zip ($(du -k "$zip_path" | cut -f1) KiB)"

#!/bin/sh
# ccache COMPILER ARGS..., and beside a precompiled header it writes, a
# checksum of what the header holds: ccache then hashes that small file for
# each compile that uses the header, not the header's hundred megabytes.
out=
depfile=
previous=
for arg in "$@"; do
  [ "$previous" = -o ] && out=$arg
  [ "$previous" = -MF ] && depfile=$arg
  previous=$arg
done
case $out in
  *.gch) ;;
  *) exec "$@" ;;
esac
# No checksum while the header changes: ccache hashes the header itself.
rm -f "$out.sum"
"$@" || exit $?
# The header's bytes differ from one compile to the next; what it holds
# follows from its flags (the tree's own place taken out, as ccache takes
# it out) and the files it read. A file not found: no checksum.
[ -n "$depfile" ] && [ -r "$depfile" ] || exit 0
set -f
files=$(sed -e '1s/^[^:]*://' -e 's/\\$//' "$depfile")
for file in $files; do
  [ -r "$file" ] || exit 0
done
{
  printf '%s\n' "$@" | awk -v base="$CCACHE_BASEDIR" '{
    if (base != "") {
      rest = $0; $0 = ""
      while ((i = index(rest, base)) > 0) { $0 = $0 substr(rest, 1, i - 1); rest = substr(rest, i + length(base)) }
      $0 = $0 rest
    }
    print }'
  cat -- $files
} | sha256sum >"$out.sum.new" && mv "$out.sum.new" "$out.sum"

#!/bin/sh
# ccache COMPILER ARGS..., and beside a precompiled header it writes, the
# header's checksum: ccache then hashes that small file for each compile
# that uses the header, not the header's hundred megabytes again.
out=
previous=
for arg in "$@"; do
  [ "$previous" = -o ] && out=$arg
  previous=$arg
done
case $out in
  *.gch)
    # No checksum while the header changes: ccache hashes the header itself.
    rm -f "$out.sum"
    "$@" || exit $?
    sha256sum <"$out" >"$out.sum.new" && mv "$out.sum.new" "$out.sum"
    ;;
  *) exec "$@" ;;
esac

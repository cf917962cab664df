#!/usr/bin/env bash
# Debian's own checks find nothing in the package, pedantic ones included,
# and the program in it keeps no .comment section (the compilers' version
# notes, which lintian reports only among its informational tags).
#   lintian_test.sh <build folder> <version>
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$work/out/kestrova_${version}_$(dpkg --print-architecture).deb

status=0
found=$(lintian --pedantic --fail-on error,warning,pedantic "$deb" 2>"$work/lintian.log") || status=$?
[[ $status -eq 0 && -z $found ]] || fail "lintian (status $status):"$'\n'"$found"$'\n'"$(cat "$work/lintian.log")"

dpkg-deb -x "$deb" "$work/root"
sections=$(readelf -SW "$work/root/usr/bin/kestrova")
[[ $sections != *" .comment "* ]] || fail "the packaged program has a .comment section"

#!/usr/bin/env bash
# The Debian package, built from this build folder as a packager would, holds
# the program, its manual page, the copyright and the changelog, and the
# program runs from where it unpacks.
#   package_test.sh <build folder> <version> <kestrova.1> <LICENSE> <changelog>
set -euo pipefail
build=$1 version=$2 page=$3 licence=$4 changelog=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$work/out/kestrova_${version}_${arch}.deb
[[ -f $deb ]] || fail "no $(basename "$deb") in: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kestrova ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
for name in Maintainer Section Description; do
  [[ -n $(field $name) ]] || fail "no $name"
done
# Every package links the C library, so a computed Depends names it.
[[ $(field Depends) == *libc6* ]] || fail "Depends: $(field Depends)"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
expected=$(printf '%s\n' ./usr/bin/kestrova ./usr/share/doc/kestrova/changelog.gz ./usr/share/doc/kestrova/copyright \
  ./usr/share/man/man1/kestrova.1.gz)
[[ $files == "$expected" ]] || fail "files in the package:"$'\n'"$files"

dpkg-deb -x "$deb" "$work/root"
zcat "$work/root/usr/share/man/man1/kestrova.1.gz" | cmp -s - "$page" || fail "the manual page differs from $page"
doc=$work/root/usr/share/doc/kestrova
zcat "$doc/changelog.gz" | cmp -s - "$changelog" || fail "the changelog differs from $changelog"
[[ $(dpkg-parsechangelog -l "$changelog" -S Version) == "$version" ]] ||
  fail "the changelog's last entry is not version $version"
# The copyright's licence paragraph is the text of LICENSE from its
# permission on, each line after a blank and an empty line as " .".
held=$(sed -n '/^License: Expat$/,$ p' "$doc/copyright")
terms=$(echo "License: Expat"; sed -n '/^Permission is hereby granted/,$ { s/^$/./; s/^/ /; p }' "$licence")
[[ $held == "$terms" ]] || fail "the copyright's licence is not that of $licence:"$'\n'"$held"
printed=$("$work/root/usr/bin/kestrova" --version)
[[ $printed == "kestrova $version" ]] || fail "--version printed: $printed"

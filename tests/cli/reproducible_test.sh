#!/usr/bin/env bash
# Two builds of the last commit, in folders of different names and at
# different times, give the same program and the same Debian package, byte
# for byte. The `app` preset they use has Debian's hardening as well.
#   reproducible_test.sh <source folder> <version>
set -euo pipefail
source=$1 version=$2
here=$(dirname "$0")
. "$here/checkout.sh"
require_checkout "$source"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }

# The package's time stamps come from the commit, not from the caller.
unset SOURCE_DATE_EPOCH

# Clones into <folder>, builds the program and packages it there.
build_in() {
  clone_last_commit "$source" "$1"
  (cd "$1" && cmake --preset app && cmake --build --preset app && cd build/app && cpack -G DEB -B "$1/out") \
    >"$1.log" 2>&1 || { cat "$1.log" >&2; exit 1; }
}
first=$work/a second=$work/another-folder-with-a-longer-name
build_in "$first"
build_in "$second"

program=build/app/app/kestrova
if ! cmp "$first/$program" "$second/$program"; then
  diff <(strings "$first/$program") <(strings "$second/$program") | head -20 >&2
  fail "the two programs differ"
fi
deb=out/kestrova_${version}_$(dpkg --print-architecture).deb
if ! cmp "$first/$deb" "$second/$deb"; then
  diff <(dpkg-deb -c "$first/$deb") <(dpkg-deb -c "$second/$deb") >&2
  fail "the two packages differ"
fi

bash "$here/hardening_test.sh" "$first/build/app"

#!/usr/bin/env bash
# The source release holds exactly the files of the last commit, and the
# README's commands build and package it where it is unpacked, with no
# history beside it; the program it builds runs.
#   source_release_test.sh <source folder> <build folder> <version>
set -euo pipefail
source=$1 build=$2 version=$3
. "$(dirname "$0")/checkout.sh"
require_checkout "$source"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }

release=kestrova-$version
cmake --build "$build" --target dist >"$work/dist.log" 2>&1 || { cat "$work/dist.log" >&2; exit 1; }
tar -xzf "$build/$release.tar.gz" -C "$work"
held=$(cd "$work" && find "$release" -type f | sed "s|^$release/||" | LC_ALL=C sort)
committed=$(git -C "$source" ls-tree -r --name-only HEAD | LC_ALL=C sort)
[[ $held == "$committed" ]] || fail "the release differs from the last commit:"$'\n'"$(diff <(echo "$committed") <(echo "$held"))"

cd "$work/$release"
cmake --workflow --preset package >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; exit 1; }
printed=$(build/app/app/kestrova --version)
[[ $printed == "kestrova $version" ]] || fail "--version printed: $printed"
[[ -f build/app/kestrova_${version}_$(dpkg --print-architecture).deb ]] || fail "no package in: $(ls build/app)"

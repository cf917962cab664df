#!/usr/bin/env bash
# `cmake --install` puts the program and its manual page under the prefix,
# and nothing else; the installed program runs.
#   install_test.sh <build folder> <version> <kestrova.1>
set -euo pipefail
build=$1 version=$2 page=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() { echo "$*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
files=$(cd "$prefix" && find . -type f | sort)
expected=$(printf '%s\n' ./bin/kestrova ./share/man/man1/kestrova.1)
[[ $files == "$expected" ]] || fail "installed:"$'\n'"$files"
cmp -s "$prefix/share/man/man1/kestrova.1" "$page" || fail "the manual page differs from $page"
printed=$("$prefix/bin/kestrova" --version)
[[ $printed == "kestrova $version" ]] || fail "--version printed: $printed"

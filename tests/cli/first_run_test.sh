#!/usr/bin/env bash
# scripts/run in a fresh clone: the first run says in one line on standard
# error, of at most 80 columns, that it builds the program, and standard
# output has the program's alone; the next run says nothing. When it builds
# with standard error on a terminal, the build's progress is one line,
# updated in place.
#   first_run_test.sh <source folder> <version>
set -euo pipefail
source=$1 version=$2
. "$(dirname "$0")/checkout.sh"
require_checkout "$source"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }

clone=$work/kestrova
clone_last_commit "$source" "$clone"
cd "$clone"

# Standard error on a pipe, standard output to a file.
run_piped() { scripts/run --version 2>&1 >"$work/out" </dev/null | cat; }
said=$(run_piped)
[[ $said =~ ^"scripts/run: first run: building kestrova in build/app ("[^$'\n']+")"$ ]] ||
  fail "the first run said:"$'\n'"$said"
((${#said} <= 80)) || fail "the first run's line is ${#said} columns wide: $said"
[[ $(cat "$work/out") == "kestrova $version" && $(wc -l <"$work/out") -eq 1 ]] ||
  fail "the first run printed:"$'\n'"$(cat "$work/out")"
[[ -x build/app/app/kestrova ]] || fail "no program at build/app/app/kestrova"

said=$(run_piped)
[[ -z $said ]] || fail "the second run said:"$'\n'"$said"
[[ $(cat "$work/out") == "kestrova $version" ]] || fail "the second run printed:"$'\n'"$(cat "$work/out")"

# On a terminal (standard output and error both): the line, one line of
# progress rewritten after each step, then the program's output.
touch app/main.cpp
screen=$(TERM=xterm script -q -e -c "scripts/run --version" /dev/null </dev/null | sed 's/\r$//')
lines=()
mapfile -t lines <<<"$screen"
[[ ${#lines[@]} -eq 3 && ${lines[0]} == "scripts/run: building kestrova in build/app again: the sources have changed" &&
   ${lines[1]} == *$'\r['*$'\e[K'*$'\r['* && ${lines[2]} == "kestrova $version" ]] ||
  fail "on a terminal:"$'\n'"$(cat -A <<<"$screen")"

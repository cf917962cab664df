#!/usr/bin/env bash
# The build has the hardening Debian builds its packages with: every
# hardening flag of dpkg-buildflags (its -O2 -g aside, the build type's
# optimisation stands) is on every compile command, and hardening-check finds
# a position-independent program with the stack protector and read-only
# relocations bound at start.
#   hardening_test.sh <build folder>
set -euo pipefail
build=$1
program=$build/app/kestrova

fail() { echo "$*" >&2; exit 1; }

export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-all"
wanted=$(dpkg-buildflags --get CPPFLAGS; dpkg-buildflags --get CXXFLAGS)
commands=$(grep '"command":' "$build/compile_commands.json") || fail "no compile commands in $build"
while read -r command; do
  for flag in $wanted; do
    [[ $flag == -O2 || $flag == -g ]] && continue
    [[ " $command " == *" $flag "* ]] || fail "no $flag in: $command"
  done
done <<<"$commands"

# hardening-check wants at least one call of a checked C library function
# (__memcpy_chk and the like), which the compiler uses only where it cannot
# prove a size in range; the program has no such call, so the fortified
# build shows in the flags above instead. Control-flow protection is not part
# of Debian 12's hardening.
report=$(hardening-check --nofortify --nocfprotection "$program" 2>&1) || fail "$report"

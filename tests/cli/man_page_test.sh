#!/usr/bin/env bash
# The manual page renders without a single warning, at the usual width and a
# narrow one, has the sections a user looks for, and names the version the
# build has.
#   man_page_test.sh <kestrova.1> <version>
set -euo pipefail
page=$1 version=$2
export LC_ALL=C.UTF-8

for width in 80 60; do
  warnings=$(MANWIDTH=$width man --warnings=w -l "$page" 2>&1 >/dev/null)
  if [[ -n $warnings ]]; then
    echo "at $width columns:" >&2
    echo "$warnings" >&2
    exit 1
  fi
done

text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION KEYS "ANSWER FILES" ENVIRONMENT "EXIT STATUS" EXAMPLES NOTES COPYRIGHT; do
  grep -qx "$section" <<<"$text" || { echo "no section $section" >&2; exit 1; }
done
grep -q "^\.TH KESTROVA 1 \"[^\"]*\" \"kestrova $version\"" "$page" ||
  { echo "the page does not say kestrova $version" >&2; exit 1; }

# Sourced by the scripts that build (scripts/build, scripts/web), from the top
# of the source tree, with `caller` set to the name their lines start with.
# What they build is said in one line; the tools' output is kept in a log
# under build/logs/ and shown only when a tool fails; while standard error is
# a terminal, the build's progress is ninja's one line, rewritten in place.

logs=build/logs

say() { echo "$caller: $*" >&2; }

# Runs a command with its output in build/logs/<name>.log. When it fails,
# shows that output without the build's progress lines (which say nothing
# about the failure), names the command and the log, and ends the script
# with the command's status.
quietly() {
  local log=$logs/$1.log status=0
  shift
  mkdir -p "$logs"
  "$@" >"$log" 2>&1 || status=$?
  if ((status != 0)); then
    grep -Ev '^\[[0-9]+/[0-9]+\] ' "$log" >&2 || true
    say "'$*' failed with status $status; its output is in $log"
    exit "$status"
  fi
}

# `cmake --build <arguments>`: on a terminal with ninja's status line on
# standard error; otherwise quietly, logged as <name>.
build() {
  local name=$1 status=0
  shift
  if [[ -t 2 ]]; then
    cmake --build "$@" >&2 || status=$?
    ((status == 0)) || { say "'cmake --build $*' failed with status $status"; exit "$status"; }
  else
    quietly "$name" cmake --build "$@"
  fi
}

# Ninja's dry run of `cmake --build <arguments>` finds something to do. The
# dry run reads the build through a manifest that only includes the real one:
# ninja first brings the manifest it is given up to date, and CMake's has a
# step that is never up to date where folders are globbed with
# CONFIGURE_DEPENDS (the tests'), after which a dry run stops and tells
# nothing. The configure just done has globbed them afresh.
stale() {
  local manifest said
  manifest=$(mktemp)
  echo 'include build.ninja' >"$manifest"
  said=$(cmake --build "$@" -- -n -f "$manifest" 2>&1) || true
  rm -f "$manifest"
  [[ $said != "ninja: no work to do." ]]
}

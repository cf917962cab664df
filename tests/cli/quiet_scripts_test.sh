#!/usr/bin/env bash
# The first runs of scripts/run, scripts/test and scripts/web, with the build
# tools stood in for by ones as talkative as the real ones: each script first
# says in one line what it builds, every line fits in 80 columns, and nothing
# of the tools' output shows; a tool that fails is named with the log that
# keeps its output. A second run says nothing but the tests' own lines.
#   quiet_scripts_test.sh <source folder>
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }

# A tree of the scripts and the page's files, nothing to build from.
tree=$work/tree
mkdir -p "$tree/web"
cp -r "$source/scripts" "$tree/"
cp -r "$source/web/src" "$source/web/package-lock.json" "$source/web/site.mjs" "$source/web/icon.mjs" "$tree/web/"

# The stand-ins. Each prints what its real one prints on success, on both
# streams, and fails when its name is in $STAND_IN_FAILS.
bin=$work/bin
mkdir "$bin"
stub() {
  { echo '#!/usr/bin/env bash'; echo "[[ \" \${STAND_IN_FAILS:-} \" != *\" $1 \"* ]] || { echo '$1: it went wrong'; exit 3; }"
    cat; } >"$bin/$1"
  chmod +x "$bin/$1"
}
stub dpkg-query <<'STUB'
printf 'install ok installed'
STUB
stub npm <<'STUB'
printf '\nadded 83 packages in 3s\n'
mkdir -p node_modules/@xterm/xterm/lib node_modules/@xterm/xterm/css node_modules/@xterm/addon-canvas/lib
touch node_modules/.package-lock.json node_modules/@xterm/xterm/lib/xterm.js node_modules/@xterm/xterm/css/xterm.css \
  node_modules/@xterm/addon-canvas/lib/addon-canvas.js
STUB
stub emcmake <<'STUB'
echo "configure: $*" >&2
exec "$@"
STUB
# cmake: configures a folder (a preset's or -B's) and builds one (its build
# failing as ninja), the wasm folder's module 230,400 bytes that do not
# compress, the app's program; a dry run finds work until the folder is built.
stub cmake <<'STUB'
folder() {
  while (($#)); do
    case $1 in --preset) echo "build/$2"; return ;; -B) echo "$2"; return ;; esac
    shift
  done
}
case $1 in
  --build) shift ;;
  *) mkdir -p "$(folder "$@")"; touch "$(folder "$@")/build.ninja"; echo '-- Configuring done'; exit ;;
esac
dir=$(folder "$@")
[[ -n $dir ]] || dir=$1
if [[ " $* " == *" -n "* ]]; then
  # As ninja does with CMake's manifest where tests are globbed: reading it,
  # a dry run stops at the glob check, which is never up to date.
  if [[ $dir == build/release && " $* " != *" -f "* ]]; then
    printf '[0/2] Re-checking globbed directories...\n[1/2] Re-running CMake...\n'
    exit
  fi
  [[ -f $dir/built ]] && echo 'ninja: no work to do.' || echo '[1/2] Building CXX object a.o'
  exit
fi
printf '[1/2] Building CXX object a.o\n[2/2] Linking CXX executable a\n'
[[ " ${STAND_IN_FAILS:-} " != *" ninja "* ]] || { echo 'ninja: it went wrong'; exit 3; }
echo 'warning: a tool said something' >&2
touch "$dir/built"
case $dir in
  build/wasm) touch "$dir/kestrova.js"; head -c 230400 /dev/urandom >"$dir/kestrova.wasm" ;;
  build/app) mkdir -p "$dir/app"; printf '#!/bin/sh\necho "kestrova 1.0"\n' >"$dir/app/kestrova"; chmod +x "$dir/app/kestrova" ;;
esac
STUB
stub ctest <<'STUB'
printf 'Test project %s\n100%% tests passed\n' "$PWD/build/$2"
STUB

# Runs a script of the tree with standard error and output on one pipe.
run() { (cd "$tree" && PATH=$bin:$PATH "$@" 2>&1 </dev/null); }
wide() { awk 'length > 80' <<<"$1"; }
first_run() { [[ $1 =~ ^"$2: first run: building $3 in $4 ("[^$'\n']+")"$ ]]; }

said=$(run scripts/test)
lines=()
mapfile -t lines <<<"$said"
tests=$'Test project '$tree$'/build/release\n100% tests passed'
[[ ${#lines[@]} -eq 4 ]] && first_run "${lines[0]}" scripts/test "the web page" build/wasm &&
  first_run "${lines[1]}" scripts/test tests build/release && [[ ${lines[2]}$'\n'${lines[3]} == "$tests" ]] ||
  fail "the first scripts/test said:"$'\n'"$said"
[[ -z $(wide "$said") ]] || fail "wider than 80 columns:"$'\n'"$(wide "$said")"
[[ $(run scripts/test) == "$tests" ]] || fail "the second scripts/test said:"$'\n'"$(run scripts/test)"

# On its own, scripts/web ends with where the page is and its sizes.
said=$(run scripts/web)
page='^The page is in build/web/: 15 files, [0-9]+ kB, [0-9]+ kB brotli, [0-9]+ kB gzip;'$'\n'
page+='its WebAssembly module 230 kB, 230 kB brotli, 230 kB gzip\.$'
[[ $said =~ $page ]] || fail "scripts/web said:"$'\n'"$said"

said=$(run scripts/run --version)
first_run "${said%%$'\n'*}" scripts/run kestrova build/app && [[ ${said#*$'\n'} == "kestrova 1.0" ]] ||
  fail "the first scripts/run said:"$'\n'"$said"
[[ -z $(wide "$said") ]] || fail "wider than 80 columns:"$'\n'"$(wide "$said")"

# A first run that fails at npm, at emcmake's configure and at the build.
for failing in npm:npm-ci emcmake:wasm-configure ninja:wasm-build; do
  tool=${failing%%:*} log=build/logs/${failing#*:}.log
  rm -rf "$tree/build" "$tree/web/node_modules"
  status=0
  said=$(STAND_IN_FAILS=$tool run scripts/web) || status=$?
  last=${said##*$'\n'}
  ((status == 3)) && [[ $last =~ ^"scripts/web: '".+"' failed with status 3; its output is in $log"$ ]] &&
    grep -q "^$tool: it went wrong" "$tree/$log" || fail "when $tool fails (status $status):"$'\n'"$said"
done

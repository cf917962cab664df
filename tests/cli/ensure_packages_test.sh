#!/usr/bin/env bash
# scripts/ensure-packages, with dpkg-query, apt-get and sudo stood in for:
# it installs only the missing packages, naming them before and saying when
# done, and says nothing and installs nothing when none is missing.
#   ensure_packages_test.sh <source folder>
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }

# The stand-ins: a package is installed when its name is a line of
# $work/installed; apt-get notes its arguments and installs what it is given.
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
grep -qx "\${@: -1}" "$work/installed" && printf 'install ok installed'
STUB
cat >"$work/bin/apt-get" <<STUB
#!/usr/bin/env bash
echo "\$*" >>"$work/apt-get.log"
for word in "\$@"; do [[ \$word == -* || \$word == install || \$word == update ]] || echo "\$word"; done >>"$work/installed"
STUB
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
echo present >"$work/installed"

ensure() { PATH=$work/bin:$PATH "$source/scripts/ensure-packages" present first second 2>&1; }
said=$(ensure)
[[ $said == $'Installing Debian packages: first second\nInstalled: first second' ]] || fail "the first run said:"$'\n'"$said"
[[ $(cat "$work/installed") == $'present\nfirst\nsecond' ]] || fail "apt-get ran as: $(cat "$work/apt-get.log")"

: >"$work/apt-get.log"
said=$(ensure)
[[ -z $said ]] || fail "the second run said:"$'\n'"$said"
[[ ! -s $work/apt-get.log ]] || fail "the second run ran apt-get: $(cat "$work/apt-get.log")"

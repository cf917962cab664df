# Sourced by the tests that start from the project's history.

# Ends the test as skipped (status 77) unless <source> is a git checkout of
# its own: a source release has no history to start from.
require_checkout() {
  if ! git --git-dir="$1/.git" rev-parse --verify --quiet HEAD >/dev/null 2>&1; then
    echo "skipped: this test needs a git checkout, and $1 is none (a source release, say)"
    exit 77
  fi
}

# A fresh clone of <source> at its last commit in <folder>.
clone_last_commit() {
  git clone --quiet --no-checkout "$1" "$2"
  git -C "$2" checkout --quiet "$(git -C "$1" rev-parse HEAD)"
}

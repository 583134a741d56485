# Sourced by the install tests: run_without_trees DIR... -- COMMAND runs COMMAND with each DIR
# (the source and build trees) hidden under an empty tmpfs in a mount namespace of its own, so
# that a program that reaches for a file there fails (a tree inside one hidden before is gone
# with it). Where no mount namespace can be made
# (no root, no unshare) it runs COMMAND as it is and says so once on standard error.
run_without_trees() {
  hide=""
  while [ "$1" != -- ]; do
    hide="$hide { [ ! -d '$1' ] || mount -t tmpfs none '$1'; } &&"
    shift
  done
  shift
  if unshare -m true 2>/dev/null; then
    unshare -m sh -c "$hide exec \"\$@\"" sh "$@"
  else
    [ -n "${warned_hidden_trees:-}" ] ||
      echo "note: no mount namespace here; the trees stay visible" >&2
    warned_hidden_trees=1
    "$@"
  fi
}

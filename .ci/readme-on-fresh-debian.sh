#!/bin/bash
# The README's two commands as a new user meets them: on a fresh Debian 12
# minbase root (.ci/fresh-root.sh) holding a clean clone of the commit under
# test, nothing installed by hand. First the run command, far enough to see
# the character in a window on a private X server, closed, exit 0; then the
# test command; then the fuzzer. The command lines are read from the README;
# each runs without a network once the Makefile's own package lists are in.
set -euo pipefail
cd "$(dirname "$0")/.."

# The README's command line that ends in "make $1", from its Commands section.
readme_command() {
  local lines
  lines=$(awk '/^## Commands/ { s = 1; next } /^## / { s = 0 } s && /^    /' README.md |
    sed 's/ *#.*//; s/^ *//' | grep -E "(^| )make $1\$" || true)
  [ "$(printf '%s' "$lines" | grep -c .)" -eq 1 ] || { echo "README: no single '... make $1' command" >&2; exit 1; }
  printf '%s\n' "$lines"
}
run_line=$(readme_command run)
test_line=$(readme_command test)

root=$(mktemp -d /var/tmp/character-demo-ci-root.XXXXXX)
trap '.ci/fresh-root.sh remove "$root"' EXIT
trap 'exit 1' INT TERM HUP
.ci/fresh-root.sh create "$root"
project=/root/character-demo
.ci/fresh-root.sh clone "$root"
echo "== a fresh Debian 12 minbase root with $(git -C "$root$project" log -1 --format='%h %s')"

# In the root's project folder, clean environment; JOBS passes through so a
# shared machine can limit the build.
in_root() {
  .ci/fresh-root.sh run "$root" ${JOBS:+JOBS=$JOBS} CI=true MESA_SHADER_CACHE_DISABLE=true \
    bash -c "cd $project && $1" </dev/null
}
# The same without a network: X servers in the root share the host's abstract
# socket namespace, whose display numbers the root's own lock files cannot
# see, so clients there could reach (and tests there stop) the host's servers.
# The packages are installed first by the Makefile's own lists, so the
# README's commands find nothing to install.
offline_in_root() {
  unshare -n .ci/fresh-root.sh run "$root" ${JOBS:+JOBS=$JOBS} CI=true MESA_SHADER_CACHE_DISABLE=true \
    bash -c "cd $project && $1" </dev/null
}

step() {
  local start=$SECONDS
  echo "== $1"
  "${@:2}"
  echo "== $1: done in $((SECONDS - start)) s"
}

# Only the run command's packages first, so the run proves that list alone;
# a desktop has an X server, and the check needs its capture and window tools.
step "packages for the run command" in_root "tools/install-packages.sh make && make deps &&
  tools/install-packages.sh xvfb xdotool imagemagick >/dev/null"
step "the README's run command: $run_line" offline_in_root ".ci/window-check.sh '$run_line'"
step "packages for the tests" in_root "make test-deps"
step "the README's test command: $test_line" offline_in_root "$test_line"
step "make fuzz" offline_in_root "make fuzz"

#!/bin/sh
# tools/install-packages.sh as a user who cannot install: one line naming the
# command to run as root, and a failure; nothing to do: silence and success.
# Runs as nobody (when started as root) with a PATH that holds only the tools
# the script uses, and for the refusal case a sudo that refuses.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy that nobody can read wherever the tree is (/root, say), in a tree
# of its own whose Makefile lists packages for --all.
mkdir -p "$work/tree/tools"
cp "$1" "$work/tree/tools/install-packages.sh"
script=$work/tree/tools/install-packages.sh
cat >"$work/tree/Makefile" <<'MAKEFILE'
BUILD_PACKAGES = character-demo-absent-package-b \
  dpkg character-demo-absent-package-a
# a list that names another: only its own words count
TEST_PACKAGES ?= $(BUILD_PACKAGES) character-demo-absent-package-a
NOT_A_LIST = character-demo-not-listed
MAKEFILE
mkdir "$work/nosudo" "$work/refusing"
for tool in sh dpkg-query grep id awk tr sort dirname; do
  ln -s "$(command -v $tool)" "$work/nosudo/$tool"
  ln -s "$(command -v $tool)" "$work/refusing/$tool"
done
printf '#!/bin/sh\necho "Sorry, user $(id -un) may not run sudo." >&2\nexit 1\n' >"$work/refusing/sudo"
chmod 755 "$work" "$work/tree" "$work/tree/tools" "$work/refusing/sudo" "$script"
chmod 644 "$work/tree/Makefile"

as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
  else
    "$@"
  fi
}

failures=0
check() {  # name path expected-status expected-stderr packages...
  name=$1 path=$2 want_status=$3 want_err=$4
  shift 4
  as_user env -i PATH="$path" sh "$script" "$@" >"$work/out" 2>"$work/err"
  status=$?
  err=$(cat "$work/err")
  if [ "$status" -ne "$want_status" ] || [ "$err" != "$want_err" ] || [ -s "$work/out" ]; then
    echo "FAIL $name: exit $status (expected $want_status)"
    echo "  stderr: $err"
    echo "  expected: $want_err"
    echo "  stdout: $(cat "$work/out")"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

user=$(as_user id -un)
absent="character-demo-absent-package-a character-demo-absent-package-b"
line="$script: cannot install packages as $user; as root, run: apt-get install --no-install-recommends $absent"
check "no sudo" "$work/nosudo" 1 "$line" $absent
check "sudo refuses" "$work/refusing" 1 "$line" $absent
check "nothing missing" "$work/nosudo" 0 "" dpkg
# --all: every list of the Makefile (and make) in one line, each package once.
check "--all, no sudo" "$work/nosudo" 1 "$script: cannot install packages as $user; as root, run: apt-get install --no-install-recommends $absent" --all
exit $failures

#!/bin/sh
# Install the named Debian packages that are not installed yet: as root
# directly, otherwise through sudo. When neither is possible (no sudo, or sudo
# refuses) it says in one line what to run as root, and fails.
#
#   tools/install-packages.sh PACKAGE...
#   tools/install-packages.sh --all     make and every package any make target
#                                       installs (the Makefile's *_PACKAGES lists):
#                                       one round of root for everything
if [ "$1" = "--all" ]; then
  makefile=$(dirname "$0")/../Makefile
  # Each "NAME_PACKAGES = ..." with its continuation lines; words only, no
  # variables, so make itself need not be installed to read them.
  set -- make $(awk '
    /^[A-Z_]+_PACKAGES[ \t]*[:?]?=/ { collecting = 1; sub(/^[^=]*=/, "") }
    collecting { line = $0; more = sub(/\\[ \t]*$/, "", line); print line; if (!more) collecting = 0 }
  ' "$makefile" | tr ' \t' '\n\n' | grep -v '^$' | grep -v '[$(]' | sort -u)
fi

missing=""
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  # sudo -v asks for the password when it needs one, and fails if this user may not use it.
  if command -v sudo >/dev/null 2>&1 && sudo -v 2>/dev/null; then
    sudo="sudo"
  else
    echo "$0: cannot install packages as $(id -un); as root, run: apt-get install --no-install-recommends$missing" >&2
    exit 1
  fi
fi
echo "installing:$missing"
# apt's own count of what it fetches ("Need to get 169 MB of archives.") and
# installs: a first install takes minutes, and this says why.
log=$(mktemp)
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Dpkg::Use-Pty=0 --no-install-recommends \
    $missing >"$log" 2>&1
status=$?
grep -E '^Need to get|newly installed' "$log" | sed 's/^/  /'
[ $status -eq 0 ] || cat "$log" >&2
rm -f "$log"
exit $status

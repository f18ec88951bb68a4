#!/bin/sh
# Install the named Debian packages that are not installed yet: as root
# directly, otherwise through sudo. When neither is possible (no sudo, or sudo
# refuses) it says in one line what to run as root, and fails.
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
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing

#!/bin/bash
# CI stage: `make test-windows` as the README gives it, on a fresh Debian 12
# minbase root holding a clean clone of the commit under test: the Windows
# package, its tests under Wine and its end-to-end run, with nothing
# installed but what the Makefile's lists install, so a package missing
# from them fails here.
#
# The Windows libraries built from Debian's sources are kept between runs in
# a folder of the host shared into the root (WINDOWS_CACHE=FOLDER for
# another one, e.g. an empty one to time a machine's first run). Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
cache=${WINDOWS_CACHE:-/var/tmp/character-demo-ci-windows}

root=$(mktemp -d /var/tmp/character-demo-ci-windows-root.XXXXXX)
trap '.ci/fresh-root.sh remove "$root"' EXIT
trap 'exit 1' INT TERM HUP
.ci/fresh-root.sh create "$root"
.ci/fresh-root.sh clone "$root"
.ci/fresh-root.sh share "$root" "$cache"
echo "== a fresh Debian 12 minbase root for the Windows build, the cache in $cache"

start=$SECONDS
# With the network: the libraries' sources come from Debian's deb-src lists.
# Its X server and Wine's live in the root's own /tmp.
.ci/fresh-root.sh run "$root" ${JOBS:+JOBS=$JOBS} CI=true MESA_SHADER_CACHE_DISABLE=true \
  PLATFORM_WINDOWS_CACHE="$cache" \
  bash -c "cd /root/character-demo && tools/install-packages.sh make && make test-windows" </dev/null
echo "ci: the Windows stage took $((SECONDS - start)) s"

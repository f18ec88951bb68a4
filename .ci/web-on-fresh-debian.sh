#!/bin/bash
# CI stage: the README's web commands on a fresh Debian 12 minbase root
# holding a clean clone of the commit under test, with nothing installed
# but what the Makefile's lists install: `make web` (timed), then
# `make test-web`, the page in headless chromium against the Linux build,
# then `make serve-web`, the page it serves opened in chromium by its address
# (.ci/served-page.sh).
#
# The web libraries built from Debian's sources are kept between runs in a
# folder of the host shared into the root (WEB_CACHE=FOLDER for another
# one, e.g. an empty one to time a machine's first run). Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
cache=$(realpath -m "${WEB_CACHE:-/var/tmp/character-demo-ci-web}")

root=$(mktemp -d /var/tmp/character-demo-ci-web-root.XXXXXX)
trap '.ci/fresh-root.sh remove "$root"' EXIT
trap 'exit 1' INT TERM HUP
.ci/fresh-root.sh create "$root"
.ci/fresh-root.sh clone "$root"
.ci/fresh-root.sh share "$root" "$cache"
project=/root/character-demo
echo "== a fresh Debian 12 minbase root for the web build, the cache in $cache"

# With the network: the libraries' sources come from Debian's deb-src lists,
# puppeteer-core from npm.
in_root() {
  .ci/fresh-root.sh run "$root" ${JOBS:+JOBS=$JOBS} CI=true MESA_SHADER_CACHE_DISABLE=true \
    PLATFORM_WEB_CACHE="$cache" bash -c "cd $project && $1" </dev/null
}
start=$SECONDS
in_root "tools/install-packages.sh make && make web"
echo "ci: make web on a fresh root took $((SECONDS - start)) s"
start=$SECONDS
in_root "make test-web"
echo "ci: make test-web took $((SECONDS - start)) s"
start=$SECONDS
in_root ".ci/served-page.sh"
echo "ci: make serve-web and the served page took $((SECONDS - start)) s"

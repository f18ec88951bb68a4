#!/bin/bash
# CI stage: the Windows package, its tests under Wine and its end-to-end run
# (make test-windows), with the time it takes. The dependency prefix is cached
# under /var/tmp between runs on the same machine.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
make test-windows JOBS="${JOBS:-4}"
echo "ci: the Windows stage took $((SECONDS - start)) s"

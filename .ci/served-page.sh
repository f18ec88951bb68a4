#!/bin/bash
# The README's `make serve-web`, checked as a visitor sees it: the page it
# serves, opened by URL in Debian's chromium (headless, SwiftShader's WebGL
# 2) with the browser's own pacing, shows the character, and the right arrow
# held for a second moves it. Run after make web and make test-web (which
# installs chromium and puppeteer-core), in the project's folder; CI runs it
# on the web stage's fresh root.
set -euo pipefail
cd "$(dirname "$0")/.."
# A figure covers thousands of the canvas's 307,200 pixels (about 6,000
# standing, measured); a second's run moves and turns most of them.
MinFigurePixels=2000
MinMovedPixels=1000

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
work=$(mktemp -d /tmp/character-demo-served.XXXXXX)
setsid make serve-web WEB_PORT="$port" > "$work/serve-web.log" 2>&1 &
server=$!
trap 'kill -- -"$server" 2>/dev/null || true; rm -rf --one-file-system "$work"' EXIT
url=http://127.0.0.1:$port/
for _ in $(seq 200); do
  python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1])' "$url" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$work/serve-web.log" >&2; echo "served-page: make serve-web ended" >&2; exit 1; }
  sleep 0.3
done
echo "served-page: $(grep -m1 'the demo is at' "$work/serve-web.log")"

(cd build-web/web-tests && node drive_page.mjs served "$url" "$work") ||
  { echo "served-page: the served page failed (console: $(tr '\n' ' ' < "$work/console.txt"))" >&2; exit 1; }
background=$(convert "$work/standing.png" -format '%[pixel:p{0,0}]' info:)
size=$(identify -format '%wx%h' "$work/standing.png")
convert -size "$size" "xc:$background" "$work/background.png"
figure=$(compare -metric AE -fuzz 2% "$work/standing.png" "$work/background.png" null: 2>&1 || true)
moved=$(compare -metric AE -fuzz 2% "$work/standing.png" "$work/running.png" null: 2>&1 || true)
if ! [[ "$figure" =~ ^[0-9]+$ ]] || [ "$figure" -lt "$MinFigurePixels" ]; then
  echo "served-page: the served page shows no character on its $size canvas ($figure pixels off the background)" >&2
  exit 1
fi
if ! [[ "$moved" =~ ^[0-9]+$ ]] || [ "$moved" -lt "$MinMovedPixels" ]; then
  echo "served-page: the right arrow did not move the character on the served page ($moved pixels changed)" >&2
  exit 1
fi
echo "served-page: $url shows the character ($figure pixels of the $size canvas) and runs it under the right arrow ($moved pixels changed)"

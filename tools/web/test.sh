#!/bin/bash
# make test-web: the web build's unit tests under node, then its page in
# Debian's chromium, headless on SwiftShader's WebGL 2, driven by
# puppeteer-core (pinned in tests/web/package-lock.json, installed into
# build-web/web-tests, never globally):
#   - the same frame script gives the same frames as the Linux build: the
#     first frame, the standing animation a few frames on (which must differ
#     from the first: it plays), running right under the held right arrow,
#     running away under keypad 8, stopped; each frame at most
#     MaxDifferentPixels pixels differing by more than 2 % (the Windows
#     test's measure; see below for the count);
#   - the keys are real key events on the page's canvas, clicked first;
#   - a browser without WebGL 2 gets the start failure on the page, in the
#     words of the console's line.
#
#   tools/web/test.sh     (after tools/web/build.sh and the Linux `make build`)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build-web
page=$build/character-demo-web
linux_demo=$top/build/demo/character-demo
# Both draw without anti-aliasing (llvmpipe and SwiftShader are software
# rasterisers), so frames differ only where the two rasterisers round a
# coverage or a colour differently: measured here, 5 to 14 of the
# 307,200 pixels by more than 2 %, along the silhouette. 40 leaves room for
# a rasteriser's update and stays far below what a wrong pose, a wrong
# facing or a frame early or late makes (hundreds to thousands).
MaxDifferentPixels=40

work=$(mktemp -d /tmp/character-demo-web-test.XXXXXX)
trap 'rm -rf --one-file-system "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "passed: $*"; }

# ---- puppeteer-core, pinned, in the build folder ----
harness=$build/web-tests
mkdir -p "$harness"
cp "$top/tests/web/package.json" "$top/tests/web/package-lock.json" "$top/tests/web/drive_page.mjs" "$harness/"
if ! cmp -s "$top/tests/web/package-lock.json" "$harness/node_modules/.package-lock.json.installed" 2>/dev/null; then
  (cd "$harness" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$top/tests/web/package-lock.json" "$harness/node_modules/.package-lock.json.installed"
fi

# ---- Unit tests under node ----
unit_start=$SECONDS
if ctest --test-dir "$build" -j 4 --timeout 300 --output-on-failure > "$build/unit-tests.log" 2>&1; then
  pass "unit tests under node: $(grep -E 'tests passed' "$build/unit-tests.log") ($((SECONDS - unit_start)) s)"
else
  grep -E -A3 'tests passed|Failed|\*\*\*' "$build/unit-tests.log" | tail -60 >&2
  fail "unit tests under node (all output in $build/unit-tests.log)"
fi

# ---- The page against the Linux build ----
e2e_start=$SECONDS
frames=(first standing6 running12 running20 away30 stopped)
# The frame script; the Linux build gets the keys in it, the page from the browser.
captures() {
  echo "0 capture ${1}first.png"
  echo "6 capture ${1}standing6.png"
  echo "12 capture ${1}running12.png"
  echo "20 capture ${1}running20.png"
  echo "30 capture ${1}away30.png"
  echo "40 capture ${1}stopped.png"
  echo "41 close"
}
keys() {
  echo "2 keydown Right"
  echo "21 keyup Right"
  echo "22 keydown KP8"
  echo "31 keyup KP8"
}
mkdir "$work/linux" "$work/web"
cp "$top/build/demo/DxChara.x" "$work/linux/"
{ captures "$work/linux/"; keys; } | sort -n -s -k1,1 > "$work/linux/script.txt"
(cd "$work/linux" && env -u DISPLAY SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR="$work/linux" PLATFORM_TEST_LOCK_FOLDER="$work/linux" PLATFORM_NO_PACING=1 \
  PLATFORM_TEST_SCRIPT="$work/linux/script.txt" "$linux_demo")

script=$(captures "/")
node -e '
  const [script, out] = process.argv.slice(1);
  const keys = [[2, "down", "ArrowRight"], [21, "up", "ArrowRight"], [22, "down", "Numpad8"], [31, "up", "Numpad8"]];
  const captures = script.split("\n").filter((l) => l.includes("capture")).map((l) => l.split(" ")[2].slice(1));
  require("fs").writeFileSync(out, JSON.stringify({ script, keys, captures, lastFrame: 41 }));
' "$script" "$work/plan.json"
if (cd "$harness" && node drive_page.mjs run "$page" "$work/web" "$work/plan.json"); then
  pass "the page ran its frame script to the end in chromium"
else
  fail "the page's run (console: $(tail -5 "$work/web/console.txt" | tr '\n' ' '))"
fi
for frame in "${frames[@]}"; do
  if [ ! -f "$work/web/$frame.png" ]; then fail "no capture $frame.png from the page"; continue; fi
  different=$(compare -metric AE -fuzz 2% "$work/web/$frame.png" "$work/linux/$frame.png" null: 2>&1 || true)
  if [[ "$different" =~ ^[0-9]+$ ]] && [ "$different" -le "$MaxDifferentPixels" ]; then
    pass "frame $frame matches the Linux build ($different pixels differ by more than 2 %)"
  else
    fail "frame $frame differs from the Linux build: $different pixels"
    cp "$work/web/$frame.png" "$build/failed-web-$frame.png" 2>/dev/null || true
    cp "$work/linux/$frame.png" "$build/failed-linux-$frame.png" 2>/dev/null || true
  fi
done
if [ -f "$work/web/first.png" ] && [ -f "$work/web/standing6.png" ]; then
  moved=$(compare -metric AE -fuzz 2% "$work/web/first.png" "$work/web/standing6.png" null: 2>&1 || true)
  if [[ "$moved" =~ ^[0-9]+$ ]] && [ "$moved" -gt $((MaxDifferentPixels * 2)) ]; then
    pass "the standing animation plays ($moved pixels change from frame 0 to 6)"
  else
    fail "the standing animation does not play: frames 0 and 6 differ in $moved pixels"
  fi
fi

# ---- No WebGL 2 ----
mkdir "$work/bare"
if (cd "$harness" && node drive_page.mjs no-webgl2 "$page" "$work/bare"); then
  shown=$(cat "$work/bare/status.txt")
  if [[ "$shown" == "platform: InitPlatform: the browser gives no WebGL 2 context"* ]] &&
    grep -q -x -F "$shown" "$work/bare/console.txt"; then
    pass "without WebGL 2 the page shows the console's line: $shown"
  else
    fail "without WebGL 2 the page shows '$shown'; the console has: $(cat "$work/bare/console.txt")"
  fi
else
  fail "without WebGL 2 the page shows no failure (console: $(tr '\n' ' ' < "$work/bare/console.txt"))"
fi
echo "web: the page's tests took $((SECONDS - e2e_start)) s"

[ "$failures" -eq 0 ] || { echo "test-web: $failures failed" >&2; exit 1; }
echo "test-web: all passed"

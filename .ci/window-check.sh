#!/bin/bash
# Runs a command that starts the demo (the README's run command) on a private
# Xvfb, waits for its window, checks that the character is drawn there (enough
# pixels that are not the grey background), ends it with SIGTERM as a session
# ending would, and checks that the command then exits 0.
#   .ci/window-check.sh 'tools/install-packages.sh make && make run'
set -euo pipefail
command=$1
Background='srgb(128,128,128)'
MinCharacterPixels=1000

work=$(mktemp -d)
xvfb=""
runner=""
cleanup() {
  [ -n "$runner" ] && kill -TERM "$runner" 2>/dev/null && wait "$runner" 2>/dev/null
  [ -n "$xvfb" ] && kill -TERM "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display itself (the caller gives it a network
# namespace of its own, so no other X server shares its socket names).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "window-check: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
echo "window-check: Xvfb on $DISPLAY"

bash -c "$command" &
runner=$!

window=""
while [ -z "$window" ]; do
  kill -0 "$runner" 2>/dev/null || { wait "$runner" || true; echo "window-check: the command ended before a window came" >&2; exit 1; }
  sleep 1
  window=$(xdotool search --onlyvisible --name '^Character Demo$' 2>/dev/null | head -n1 || true)
done
pid=$(xdotool getwindowpid "$window")
echo "window-check: window $window of pid $pid"

pixels=0
for _ in $(seq 60); do
  import -window "$window" "$work/shot.png" 2>/dev/null || true
  pixels=$(convert "$work/shot.png" -fuzz 1% -fill black -opaque "$Background" -colorspace gray \
    -threshold 0 -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)
  [ "$pixels" -ge "$MinCharacterPixels" ] && break
  sleep 0.5
done
size=$(identify -format '%wx%h' "$work/shot.png" 2>/dev/null || echo none)
echo "window-check: ${size} window, $pixels pixels that are not the background"
[ "$size" = 640x480 ] || { echo "window-check: expected a 640x480 window" >&2; exit 1; }
[ "$pixels" -ge "$MinCharacterPixels" ] || { echo "window-check: no character in the window" >&2; exit 1; }

kill -TERM "$pid"
status=0
wait "$runner" || status=$?
runner=""
echo "window-check: closed with SIGTERM, the command exited $status"
[ "$status" -eq 0 ]

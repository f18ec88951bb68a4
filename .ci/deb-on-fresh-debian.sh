#!/bin/bash
# The Debian package on a fresh Debian 12: build it with `make package` on
# one pristine minbase root (a clean clone of the commit under test, nothing
# installed but what the Makefile's lists install), install it on another
# with `apt-get install ./file.deb` as a user would, start its menu entry's
# command there (Exec= in the Path= folder, from /) on an X server of our
# own, and see the window show the character.
#
# The second root reaches the host's Xvfb through its abstract socket (same
# network namespace): nothing of the host is mounted into it. Needs root (chroot).
# Usage: .ci/deb-on-fresh-debian.sh   (from anywhere)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

say() { echo "deb-on-fresh-debian: $*" >&2; }
[ -x .ci/fresh-root.sh ] || { say "needs .ci/fresh-root.sh (the pristine-root script)"; exit 1; }

tools/install-packages.sh debootstrap git xvfb xauth xdotool imagemagick

work=$(mktemp -d /var/tmp/character-demo-deb-test.XXXXXX)
builder=$work/builder
root=$work/root
xvfb=""
demo=""
cleanup() {
  [ -n "$demo" ] && kill "$demo" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  "$top/.ci/fresh-root.sh" remove "$builder" || true
  "$top/.ci/fresh-root.sh" remove "$root" || true
  [ -n "$(awk -v w="$work" 'index($5, w) == 1' /proc/self/mountinfo)" ] || rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

start=$(date +%s)
.ci/fresh-root.sh create "$builder"
.ci/fresh-root.sh clone "$builder"
.ci/fresh-root.sh run "$builder" ${JOBS:+JOBS=$JOBS} CI=true \
  bash -c "cd /root/character-demo && tools/install-packages.sh make && make package" </dev/null >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; say "make package failed on a fresh root"; exit 1; }
deb=$(ls "$builder"/root/character-demo/build/character-demo_*_amd64.deb)
say "built $(basename "$deb") on a fresh root in $(( $(date +%s) - start )) s"
.ci/fresh-root.sh create "$root"
cp "$deb" "$root/tmp/"
"$top/.ci/fresh-root.sh" remove "$builder"
.ci/fresh-root.sh run "$root" apt-get -qq update
.ci/fresh-root.sh run "$root" apt-get -qq install -y "/tmp/$(basename "$deb")" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; exit 1; }
say "installed in a fresh root; $(( $(date +%s) - start )) s so far"

entry=$(ls "$root"/usr/share/applications/*.desktop)
exec_line=$(sed -n 's/^Exec=//p' "$entry")
path_line=$(sed -n 's/^Path=//p' "$entry")
say "menu entry: Exec=$exec_line Path=$path_line"

# An X server of our own on a display it picks.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { say "Xvfb did not start"; exit 1; }
display=":$(cat "$work/display")"

# What a menu does with the entry: from /, change to Path= and run Exec=.
mkdir -p "$root/tmp/runtime"
chmod 700 "$root/tmp/runtime"
.ci/fresh-root.sh run "$root" DISPLAY="$display" XDG_RUNTIME_DIR=/tmp/runtime \
  /bin/sh -c "cd / && cd '$path_line' && exec $exec_line" 2>"$work/stderr.txt" &
demo=$!
window=$(DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name '^Character Demo$' | head -1) ||
  { say "no window came"; cat "$work/stderr.txt"; exit 1; }

# The first frames take a moment on a software renderer: wait for the
# character (pixels not the grey background) to show.
drawn=0
for _ in $(seq 100); do
  DISPLAY=$display import -window "$window" "$work/shot.png" 2>/dev/null || true
  if [ -f "$work/shot.png" ]; then
    drawn=$(convert "$work/shot.png" -fuzz 3% -fill black -opaque 'rgb(128,128,128)' -fill white +opaque black \
      -colorspace gray -format '%[fx:round(mean*w*h)]' info:)
    [ "$drawn" -gt 2000 ] && [ "$drawn" -lt 100000 ] && break
  fi
  sleep 0.2
done
size=$(identify -format '%wx%h' "$work/shot.png")
kill -TERM "$demo"
wait "$demo" && status=0 || status=$?
demo=""
if [ "$drawn" -le 2000 ] || [ "$drawn" -ge 100000 ] || [ "$size" != 640x480 ] || [ "$status" -ne 0 ] ||
   [ -s "$work/stderr.txt" ]; then
  say "FAILED: window $size, $drawn pixels of character, exit $status; stderr:"
  cat "$work/stderr.txt" >&2
  exit 1
fi
say "the menu entry's command showed the character ($drawn pixels in a $size window) and ended cleanly;" \
  "$(( $(date +%s) - start )) s in all"

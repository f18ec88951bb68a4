#!/bin/bash
# Soak: the real demo with the bundled character for 100,000 frames, unpaced,
# with random keys (a fixed seed, so every run presses the same ones), once
# headless (SDL's offscreen driver on Mesa's software GL) and once in Xvfb.
# Prints the resident memory at 1 s, its minimum, maximum and last value from
# then on,
# frames a second, and whether the character is still drawn in the last
# frame. Memory should end within 10 % of where it was after the first second.
# Usage: bench/soak.sh [build-dir] [frames]
set -euo pipefail
build=${1:-build}
frames=${2:-100000}
exe=$(realpath "$build/demo/character-demo")
work=$(mktemp -d /tmp/character-demo-soak.XXXXXX)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp "$build/demo/DxChara.x" "$work/"
cd "$work"

# Random moves for the first half: one of the eight directions (or none)
# held for 1 to 12 frames, then let go. The second half makes the same moves
# in the opposite directions, so the character's walk undoes itself and it
# ends where it started, in view. (Opposite keys are never held together:
# which of them wins is the controller's choice, and would not reverse.)
awk -v frames="$frames" 'BEGIN {
  srand(14);
  split("Up|Down|Left|Right|Up Left|Up Right|Down Left|Down Right|", moves, "|");
  opposite["Up"] = "Down"; opposite["Down"] = "Up"; opposite["Left"] = "Right"; opposite["Right"] = "Left";
  half = int(frames / 2);
  for (f = 1; f + 13 < half; f += span + 1) {
    span = 1 + int(rand() * 12);
    n = split(moves[1 + int(rand() * 9)], held, " ");
    for (i = 1; i <= n; i++) {
      print f, "keydown", held[i]; print f + span, "keyup", held[i];
      back[++m] = (f + half) " keydown " opposite[held[i]]; back[++m] = (f + span + half) " keyup " opposite[held[i]];
      events += 4;
    }
  }
  for (i = 1; i <= m; i++) print back[i];
  for (f = 10000; f < frames; f += 10000) print f, "stamp", "progress-" f ".txt";
  print frames, "capture", "last.png"; print frames + 1, "close";
  print events > "events.txt";
}' | sort -s -n -k1,1 > soak.script

# Non-grey pixels of the last frame (the background is exactly 128, 128, 128).
drawn_pixels() {
  convert last.png -alpha off -fill black -opaque 'rgb(128,128,128)' -fill white +opaque black \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

soak() {  # $1: label; the environment chooses the driver
  rm -f last.png rss.txt progress-*.txt
  local start end pid shown=0 next
  start=$(date +%s%N)
  env PLATFORM_NO_PACING=1 PLATFORM_TEST_SCRIPT="$work/soak.script" XDG_RUNTIME_DIR="$work" PLATFORM_TEST_LOCK_FOLDER="$work" \
    MESA_SHADER_CACHE_DISABLE=true "$exe" 2>stderr.txt &
  pid=$!
  echo "$1: $frames frames (a line every 10,000)"
  while kill -0 "$pid" 2>/dev/null; do
    awk -v t=$(( ($(date +%s%N) - start) / 1000000 )) '/^VmRSS:/ { print t, $2 }' "/proc/$pid/status" \
      >> rss.txt 2>/dev/null || true
    # The script stamps every 10,000th frame: say how far it is, and its memory.
    next=$((shown + 10000))
    if [ -s "progress-$next.txt" ]; then
      shown=$next
      echo "  frame $shown: $(( ($(cat "progress-$shown.txt") - start) / 1000000000 )) s," \
        "RSS $(awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status" 2>/dev/null || echo '?') MiB"
    fi
    sleep 0.25
  done
  wait "$pid" || { echo "$1: the demo failed: $(cat stderr.txt)"; return 1; }
  end=$(date +%s%N)
  local ms=$(( (end - start) / 1000000 ))
  awk -v label="$1" -v frames="$frames" -v ms="$ms" -v events="$(cat events.txt)" '
    $1 >= 1000 { if (!first) first = $2; if (min == "" || $2 < min) min = $2; if ($2 > max) max = $2; last = $2 }
    END {
      printf "%s: %d frames, %d key events, %.1f s, %.0f frames/s\n", label, frames, events, ms / 1000, frames * 1000 / ms;
      printf "  RSS MiB: at 1 s %.0f, min %.0f, max %.0f, end %.0f (end %+.1f %% of 1 s)\n",
        first / 1024, min / 1024, max / 1024, last / 1024, 100 * (last - first) / first;
    }' rss.txt
  local drawn
  drawn=$(drawn_pixels)
  if [ "$drawn" -gt 1000 ]; then echo "  last frame: the character is drawn ($drawn pixels)"
  else echo "  last frame: the character is NOT drawn ($drawn pixels)"; fi
}

(unset DISPLAY; SDL_VIDEODRIVER=offscreen soak "offscreen driver")

if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$work/display.txt" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
  DISPLAY=":$(cat display.txt)" SDL_VIDEODRIVER=x11 soak "Xvfb"
fi

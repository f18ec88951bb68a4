#!/bin/bash
# Stop requests at any moment: N starts of the real demo with the bundled
# character, headless, each sent SIGTERM or SIGINT (in turn) at a random
# moment within its first 0.4 s (start-up, the model load, the first
# frames). Every one should end in order, with exit code 0; prints how many
# did, how many the signal killed (and when it was sent: a signal that comes
# before the program's first instruction, while the shell forks it or the
# dynamic loader maps its libraries, finds no handler of any program), and
# any other ending. The demo is started as by a terminal, SIGINT not ignored.
# With --x11 the starts open their windows in an Xvfb of the script's own,
# as on a desktop, where start-up takes longer (the X connection).
# Usage: bench/stop_anytime.sh [--x11] [build-dir] [starts]
set -euo pipefail
x11=0
if [ "${1:-}" = --x11 ]; then x11=1; shift; fi
build=${1:-build}
starts=${2:-1000}
exe=$(realpath "$build/demo/character-demo")
model=$(realpath "$build/demo/DxChara.x")
if [ "$x11" = 1 ]; then
  source "$(dirname "$0")/scratch_xvfb.sh"
  StartScratchXvfb stop_anytime 1024x768x24
  unset SDL_VIDEODRIVER
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  unset DISPLAY
  export SDL_VIDEODRIVER=offscreen
fi
cp "$model" "$work/"
unset WAYLAND_DISPLAY
export MESA_SHADER_CACHE_DISABLE=true

# One start: $1 its number. Prints its exit status (128 + N: killed by signal N).
one() {
  local dir="$work/run-$1" signal delay pid status=0
  mkdir "$dir"
  signal=$([ $(($1 % 2)) = 0 ] && echo TERM || echo INT)
  delay=$(awk -v seed="$1" 'BEGIN { srand(seed); printf "%.3f", rand() * 0.4 }')
  # A shell without job control starts background jobs ignoring SIGINT; a
  # program started so keeps ignoring it, as it should. trap - restores it.
  (trap - INT; export PLATFORM_TEST_LOCK_FOLDER="$dir" XDG_RUNTIME_DIR="$dir"; exec "$exe" 2> "$dir/stderr.txt") &
  pid=$!
  sleep "$delay"
  # Where the start was when the signal went: still the shell that forks
  # it, the program before its handlers were in, or the program handling it.
  local at=shell caught
  if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$exe" ]; then
    caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    at=$([ $(( 0x${caught:-0} & (1 << 14) )) != 0 ] && echo handled || echo unhandled)
  fi
  kill -s "$signal" "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  echo "$status $signal $delay $at"
  rm -rf "$dir"
}
export -f one
export work exe
seq "$starts" | xargs -P 6 -I{} bash -c 'one {}' > results.txt
awk -v starts="$starts" '
  $1 == 0 { ok++ } $1 == 128 + 15 || $1 == 128 + 2 { killed++; when = when (killed > 1 ? ", " : "") $2 " at " $3 " s, " ($4 == "shell" ? "still in the shell" : $4 == "unhandled" ? "before the handlers" : "while handled") }
  $1 != 0 && $1 != 143 && $1 != 130 { other++; others = others " " $1 }
  END {
    printf "%d starts stopped at random within 0.4 s: %d ended in order (exit 0), %d killed by the signal%s, %d other%s\n",
      starts, ok, killed, killed ? " (" when ")" : "", other, other ? " (exit codes" others ")" : "";
  }' results.txt

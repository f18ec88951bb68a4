#!/bin/bash
# make test-windows: the Windows build's unit tests under Wine, then the
# packaged demo, unzipped into an empty folder with a non-ASCII name (the
# test script's arguments hold no spaces, so neither does it), end to
# end under Wine on Xvfb:
#   - the executable is a GUI program (no console window on a double click);
#   - the same test script gives the same frames as the Linux build (each
#     frame: at most a handful of pixels differing by more than 2 %);
#   - the run ends with exit code 0, both by the script's close and by
#     taskkill's WM_CLOSE;
#   - a second copy is refused with exit code 255 (-1): with its stderr
#     redirected the diagnostic goes there; started through the shell (as a
#     double click does, no stderr) a message box shows it; the per-user log
#     file has it either way.
#
#   tools/windows/test.sh     (after tools/windows/build.sh and the Linux `make build`)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build-windows
linux_demo=$top/build/demo/character-demo
source "$top/tools/windows/wine-env.sh"
MaxDifferentPixels=16

work=$(mktemp -d /tmp/character-demo-windows-test.XXXXXX)
xvfb_pid=""
cleanup() {
  "$wineserver_program" -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "passed: $*"; }

# A display of our own, then one Wine session kept for the whole run: each
# program started without one would boot Wine again (about 2.5 s), and ctest
# can hang when its first test boots it.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
session_start=$SECONDS
mkdir -p "$WINEPREFIX"
"$wineserver_program" -p
"$wine_program" wineboot >/dev/null 2>&1 || true
echo "windows: Wine session up in $((SECONDS - session_start)) s"

# ---- Unit tests ----
unit_start=$SECONDS
if ctest --test-dir "$build" -j 4 --timeout 300 --output-on-failure > "$build/unit-tests.log" 2>&1; then
  pass "unit tests under Wine: $(grep -E 'tests passed' "$build/unit-tests.log") ($((SECONDS - unit_start)) s)"
else
  grep -E -A3 'tests passed|Failed|\*\*\*' "$build/unit-tests.log" | tail -60 >&2
  fail "unit tests under Wine (all output in $build/unit-tests.log)"
fi

# ---- The package ----
e2e_start=$SECONDS
exe_subsystem=$(x86_64-w64-mingw32-objdump -p "$build/package/CharacterDemo/character-demo.exe" | awk '$1 == "Subsystem" { print $2, $3, $4 }')
if [[ "$exe_subsystem" == *"(Windows GUI)"* ]]; then pass "GUI subsystem"; else fail "subsystem is $exe_subsystem"; fi

folder="$work/Démo-ü"
mkdir "$folder"
(cd "$folder" && unzip -q "$build/character-demo-windows.zip")
app="$folder/CharacterDemo"
windows_app=$("$wine_program" winepath -w "$app" 2>/dev/null | tr -d '\r')
# The demo's lock and log in this build's Wine prefix (Wine sets LOCALAPPDATA itself).
appdata=$("$wine_program" winepath -u "$("$wine_program" cmd /c echo %LOCALAPPDATA% | tr -d '\r')" | tr -d '\r')
rm -rf --one-file-system "$appdata/character-demo"
log_file="$appdata/character-demo/character-demo.log"

# The same script on both builds: the first frame, running right, stopped.
script() {  # $1: folder prefix for the captures
  echo "0 capture ${1}first.png"
  echo "2 keydown Right"
  echo "12 capture ${1}running12.png"
  echo "20 capture ${1}running20.png"
  echo "21 keyup Right"
  echo "30 capture ${1}stopped.png"
  echo "31 close"
}
mkdir "$work/linux"
cp "$top/build/demo/DxChara.x" "$work/linux/"
script "" > "$work/linux/script.txt"
(cd "$work/linux" && env -u DISPLAY SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR="$work/linux" PLATFORM_TEST_LOCK_FOLDER="$work/linux" PLATFORM_NO_PACING=1 \
  PLATFORM_TEST_SCRIPT="$work/linux/script.txt" "$linux_demo")

# Windows: script and captures named by absolute paths through the non-ASCII folder.
script "$windows_app\\" > "$app/script.txt"
status=0
(cd "$app" && PLATFORM_NO_PACING=1 PLATFORM_TEST_SCRIPT="$windows_app\\script.txt" \
  "$wine_program" character-demo.exe) || status=$?
if [ "$status" -eq 0 ]; then pass "scripted run ends with exit 0"; else fail "scripted run exit code $status"; fi
for frame in first running12 running20 stopped; do
  if [ ! -f "$app/$frame.png" ]; then fail "no capture $frame.png from the Windows build"; continue; fi
  different=$(compare -metric AE -fuzz 2% "$app/$frame.png" "$work/linux/$frame.png" null: 2>&1 || true)
  if [[ "$different" =~ ^[0-9]+$ ]] && [ "$different" -le "$MaxDifferentPixels" ]; then
    pass "frame $frame matches the Linux build ($different pixels differ by more than 2 %)"
  else
    fail "frame $frame differs from the Linux build: $different pixels"
  fi
done

# ---- One copy per user ----
find_windows() { xdotool search --name '^Character Demo$' 2>/dev/null | wc -l; }
wait_windows() {  # $1: how many
  for _ in $(seq 300); do [ "$(find_windows)" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}
(cd "$app" && "$wine_program" character-demo.exe >/dev/null 2>&1) &
first=$!
if wait_windows 1; then
  holder=$(tr -dc '0-9' < "$appdata/character-demo/character-demo.lock")
  status=0
  (cd "$app" && "$wine_program" character-demo.exe 2>"$work/second.err") || status=$?
  if [ "$status" -eq 255 ] && grep -q "another copy of this program is already running for this user (pid $holder holds" "$work/second.err"; then
    pass "second copy refused with exit 255 and the holder's pid on stderr"
  else
    fail "second copy: exit $status, stderr: $(cat "$work/second.err")"
  fi
  # Started through the shell, as a double click starts it, the program has
  # no stderr: the refusal is shown in a message box.
  first_window=$(xdotool search --name '^Character Demo$' | head -1)
  ( cd "$app" && status=0 && { "$wine_program" start /wait /unix "$app/character-demo.exe" </dev/null >/dev/null 2>&1 ||
      status=$?; } && echo "$status" > "$work/boxed.status" ) &
  boxed=$!
  if wait_windows 2; then
    box=$(xdotool search --name '^Character Demo$' | grep -v -x "$first_window" | head -1)
    # The box's window exists a moment before it takes keys (a Return sent
    # then is lost, and the box waits for ever): press it again each second
    # until the copy has ended, for a minute at most.
    for _ in $(seq 60); do
      xdotool windowfocus --sync "$box" key --clearmodifiers Return 2>/dev/null || true
      for _ in $(seq 10); do kill -0 "$boxed" 2>/dev/null || break 2; sleep 0.1; done
    done
    if kill -0 "$boxed" 2>/dev/null; then
      fail "the message box of a second copy without stderr did not close on Return"
      kill "$boxed" 2>/dev/null || true
    fi
    wait "$boxed" || true
    status=$(cat "$work/boxed.status" 2>/dev/null || echo none)
    if [ "$status" = 255 ]; then pass "second copy without stderr shows a message box, then exit 255"; else fail "boxed copy exit $status"; fi
  else
    fail "no message box from a second copy without stderr"
    kill "$boxed" 2>/dev/null || true
  fi
  if grep -q "platform: InitPlatform: another copy" "$log_file"; then pass "the refusal is in the log file"; else fail "no refusal in $log_file"; fi
  # taskkill without /F sends WM_CLOSE: the run ends in order.
  "$wine_program" taskkill /PID "$holder" >/dev/null 2>&1 || true
  for _ in $(seq 600); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$first" 2>/dev/null; then
    fail "the run did not end within a minute of taskkill's WM_CLOSE"
    "$wine_program" taskkill /F /PID "$holder" >/dev/null 2>&1 || kill "$first" 2>/dev/null || true
  fi
  status=0; wait "$first" || status=$?
  if [ "$status" -eq 0 ]; then pass "WM_CLOSE (taskkill) ends the run with exit 0"; else fail "after taskkill: exit $status"; fi
else
  fail "the first copy opened no window"
  kill "$first" 2>/dev/null || true
fi
echo "windows: end-to-end run took $((SECONDS - e2e_start)) s"

[ "$failures" -eq 0 ] || { echo "test-windows: $failures failed" >&2; exit 1; }
echo "test-windows: all passed"

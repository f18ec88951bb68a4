#!/bin/bash
# How the Windows build runs its programs here (CMake's cross-compiling
# emulator): Wine, and for a test program the verdict it printed itself
# when Wine took its exit code away.
#
#   tools/windows/wine-run.sh WINE PROGRAM.exe ARGS...
#
# When a process's last Windows thread has ended, the Wine server gives its
# Unix side about half a second to exit and then sends SIGKILL (Wine 8,
# server/process.c, process_sigkill). A test that drew with Mesa's software
# GL still has the rasteriser's threads to wind down then, which on a
# loaded machine can take longer: the run ends "killed" after its tests
# have passed and printed so. A GoogleTest program's summary is its
# verdict, written before that point, so it decides then; any other end
# by SIGKILL stays a failure.
wine=$1
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT
# stdout kept to read the summary (and shown after); stderr as it comes.
"$wine" "$@" >"$output"
status=$?
cat "$output"
if [ "$status" -eq 137 ] && grep -Eq '^\[  PASSED  \] [0-9]+ tests?\.' "$output" &&
   ! grep -q '^\[  FAILED  \]' "$output"; then
  echo "wine-run: Wine's server ended the process (SIGKILL) after its tests had passed; their verdict stands"
  status=0
fi
exit "$status"

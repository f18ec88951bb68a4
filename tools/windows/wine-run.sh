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
#
# On a loaded machine Wine's own process now and then dies of SIGSEGV
# (seen twice in 10 rounds of the Windows tests beside a busy loop on every
# core, in tests that only read files). A fault of the program never ends
# it so: Wine turns that into an exception the program ends with ("wine:
# Unhandled page fault ...", exit code 5; a stack overflow, 1). So a run
# whose Wine died of SIGSEGV is run once more, and says so.
wine=$1
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT
# stdout kept to read the summary (and shown after); stderr as it comes.
"$wine" "$@" >"$output"
status=$?
if [ "$status" -eq 139 ]; then
  cat "$output"
  echo "wine-run: Wine itself ended by SIGSEGV (a program's own fault ends as an exception instead); running it once more"
  "$wine" "$@" >"$output"
  status=$?
fi
cat "$output"
if [ "$status" -eq 137 ] && grep -Eq '^\[  PASSED  \] [0-9]+ tests?\.' "$output" &&
   ! grep -q '^\[  FAILED  \]' "$output"; then
  echo "wine-run: Wine's server ended the process (SIGKILL) after its tests had passed; their verdict stands"
  status=0
fi
exit "$status"

# scratch_xvfb.sh: sourced by the whole-process benchmark scripts: a scratch
# folder and an Xvfb of their own, both gone when the script ends.
#   StartScratchXvfb NAME SCREEN
# makes the folder ($work, the working folder from then on), starts the
# server on a free display with a screen of SCREEN (WxHxDEPTH) and exports
# DISPLAY; a server that does not start ends the script.
StartScratchXvfb() {
  local name=$1 screen=$2
  work=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")
  xvfb=
  trap 'if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
        rm -rf --one-file-system "$work"' EXIT
  cd "$work"
  # Never reset, as a desktop's X server does not: one that resets when its
  # last client leaves keeps the next waiting for tens of milliseconds.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>display 2>xvfb.log &
  xvfb=$!
  for _ in $(seq 100); do [ -s display ] && break; sleep 0.1; done
  [ -s display ] || { echo "$name: Xvfb did not start" >&2; cat xvfb.log >&2; exit 1; }
  export DISPLAY=:$(cat display)
}

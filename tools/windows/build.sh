#!/bin/bash
# make windows: cross-build the demo for 64-bit Windows and package it.
#
#   tools/windows/build.sh [JOBS]
#
# The libraries come from Debian's sources (build-deps.sh, cached under
# /var/tmp); the bundled character is written by the Windows generator under
# Wine. Result: build-windows/character-demo-windows.zip, holding
# CharacterDemo\character-demo.exe (self-contained: no DLLs needed),
# CharacterDemo\DxChara.x and CharacterDemo\README.txt.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${1:-4}
build=$top/build-windows
source "$top/tools/windows/wine-env.sh"
[ -n "$wine_program" ] || { echo "build.sh: Wine is needed to run the character generator (package wine64)" >&2; exit 1; }

start=$SECONDS
prefix=$("$top/tools/windows/build-deps.sh" "$jobs" | tail -1)
echo "windows: dependencies ready in $((SECONDS - start)) s ($prefix)"

mkdir -p "$build"
# One Wine session for the whole build: the first start of a prefix takes seconds.
mkdir -p "$WINEPREFIX"
"$wineserver_program" -p
"$wine_program" wineboot >/dev/null 2>&1 || true
trap '"$wineserver_program" -k 2>/dev/null || true' EXIT

# A build folder configured with other libraries (their versions or recipe
# changed since) keeps their paths in its cache: it starts afresh.
fresh=()
[ "$(cat "$build/deps-prefix.txt" 2>/dev/null)" = "$prefix" ] || fresh=(--fresh)
cmake "${fresh[@]}" -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DWINDOWS_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DPLATFORM_TESTS=ON -DPLATFORM_BENCHMARKS=OFF \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=env;WINEPREFIX=$WINEPREFIX;WINEDEBUG=-all;WINEDLLOVERRIDES=$WINEDLLOVERRIDES;$top/tools/windows/wine-run.sh;$wine_program" \
  >/dev/null
echo "$prefix" > "$build/deps-prefix.txt"
cmake --build "$build" -j "$jobs"

package=$build/package/CharacterDemo
rm -rf --one-file-system "$build/package"
mkdir -p "$package"
x86_64-w64-mingw32-strip -o "$package/character-demo.exe" "$build/demo/character-demo.exe"
cp "$build/demo/DxChara.x" "$package/"
sed 's/$/\r/' "$top/tools/windows/README.txt" > "$package/README.txt"
rm -f "$build/character-demo-windows.zip"
(cd "$build/package" && zip -q -r -X "$build/character-demo-windows.zip" CharacterDemo)
echo "windows: built $build/character-demo-windows.zip in $((SECONDS - start)) s"

# Sourced by the Windows build and test scripts: Wine with a prefix of this
# build's own (never the user's ~/.wine), quiet, without the Mono and Gecko
# installers a new prefix would otherwise offer.
wine_program=$(command -v wine || command -v wine64 || true)
if [ -z "$wine_program" ] && [ -x /usr/lib/wine/wine64 ]; then wine_program=/usr/lib/wine/wine64; fi
wineserver_program=$(command -v wineserver || command -v wineserver64 || echo /usr/lib/wine/wineserver64)
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

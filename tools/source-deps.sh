# Sourced by the Windows and the web builds' build-deps.sh: how a prefix of
# libraries built from Debian's own source packages is kept in a cache
# folder, one prefix per set of source versions and recipe, shared by the
# checkouts and CI runs of one machine.
#
# Set before sourcing: $cache (the folder), $state and $sources (the private
# apt state and the fetched sources, folders in it), $kind (the name its
# prefixes start with), $what (what they hold, for the messages) and
# $estimate (how long a first build takes). It holds the cache's lock from
# then on, has fetched the deb-src lists, and gives:
#   fetch PACKAGE        the newest version of the source package whose files
#                        can be fetched, its files in $sources/PACKAGE-VERSION
#   start_prefix KEY     $prefix for KEY; when it is built already, prints it
#                        and ends the script; otherwise an empty $prefix and
#                        a scratch $work, both removed if the script ends
#                        before finish_prefix
#   timed NAME CMD...    runs CMD, saying when NAME starts and what it took
#   finish_prefix        marks $prefix complete and prints it
# One build at a time per cache: checkouts and CI runs side by side share
# it, and two fetching the same lists or building the same prefix at once
# would spoil both. Held until the script ends.
mkdir -p "$cache"
exec 9>"$cache/$kind.lock"
if ! flock -n 9; then
  echo "build-deps: waiting for another build's use of $cache" >&2
  flock 9
fi

apt_src=$(dirname "${BASH_SOURCE[0]}")/apt-src.sh
"$apt_src" "$state" update
mkdir -p "$sources"

fetch() { "$apt_src" "$state" fetch "$1" "$sources"; }

# Prefixes of other versions or recipes: branches and checkouts side by side
# on one machine each use their own, so one is only removed once nothing has
# used it for two weeks (a use touches its .complete).
forget_unused() {
  local old
  for old in "$cache/$kind"-*; do
    [ "$old" = "$prefix" ] || [ ! -f "$old/.complete" ] || [ -z "$(find "$old/.complete" -mtime +14)" ] ||
      rm -rf --one-file-system "$old"
  done
}

start_prefix() {
  local key=${1//:/_}
  prefix=$cache/$kind-$key
  if [ -f "$prefix/.complete" ]; then
    touch "$prefix/.complete"
    echo "build-deps: cached: $prefix" >&2
    forget_unused
    echo "$prefix"
    exit 0
  fi
  all_start=$SECONDS
  echo "build-deps: building $what from Debian's sources into $prefix (once per version; $estimate)" >&2
  work=$(mktemp -d "$cache/$kind-build.XXXXXX")
  # Installed in place (pkg-config and CMake files record the prefix); it
  # counts as built only once .complete is written last.
  trap 'rm -rf --one-file-system "$work"; [ -f "$prefix/.complete" ] || rm -rf --one-file-system "$prefix"' EXIT
  rm -rf --one-file-system "$prefix"
  mkdir -p "$prefix"
}

# Each library says when it starts and how long it took: SDL2 alone takes
# minutes, and a build that prints nothing looks like one that hangs.
timed() {
  local name=$1 start=$SECONDS
  shift
  echo "build-deps: $name: building" >&2
  "$@"
  echo "build-deps: $name: built in $((SECONDS - start)) s" >&2
}

finish_prefix() {
  touch "$prefix/.complete"
  echo "build-deps: all built in $((SECONDS - all_start)) s: $prefix" >&2
  forget_unused
  echo "$prefix"
}

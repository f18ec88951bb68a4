#!/bin/bash
# A pristine Debian 12 (bookworm, minbase) root to run commands in, as a new
# user's machine would be: nothing installed beyond what debootstrap brings.
#
#   .ci/fresh-root.sh create DIR        a fresh copy of the cached pristine root, ready to chroot into
#   .ci/fresh-root.sh clone DIR         a clean clone of the commit checked out here, in DIR/root/character-demo
#   .ci/fresh-root.sh share DIR FOLDER  the host's FOLDER at the same path inside (a cache kept between runs)
#   .ci/fresh-root.sh run DIR CMD...    CMD inside it, in a clean environment (env -i)
#   .ci/fresh-root.sh remove DIR        stop what still runs in it, unmount everything under DIR, delete it
#
# The pristine root is made once per machine with debootstrap from the Debian
# mirror the host's apt sources name (read at run time) and kept in $CACHE
# (FRESH_ROOT_CACHE=FOLDER for another, e.g. to time a machine's first run).
#
# Safety: the host's /dev is never bind-mounted (deleting the root would
# delete the host's device nodes). The root gets its own proc, sysfs, devpts
# (a new instance) and /dev/shm; removal unmounts deepest first, refuses while
# anything is still mounted under DIR and never leaves the root's file system.
set -euo pipefail

CACHE=${FRESH_ROOT_CACHE:-/var/tmp/character-demo-bookworm-minbase}
SUITE=bookworm
ROOT_PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

die() { echo "fresh-root: $*" >&2; exit 1; }

# Mount points at or under $1, deepest first (mountinfo escapes spaces as \040).
mounts_under() {
  local dir
  dir=$(realpath -m "$1")
  awk -v dir="$dir" '{ p = $5; gsub(/\\040/, " ", p); if (p == dir || index(p, dir "/") == 1) print p }' \
    /proc/self/mountinfo | sort -r
}

unmount_all() {
  local m
  while read -r m; do
    [ -n "$m" ] && umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done < <(mounts_under "$1")
}

# Processes left running inside the root (an interrupted run): theirs is
# the only file system that goes, so they go too.
stop_processes_in() {
  local dir p signal found
  dir=$(realpath -m "$1")
  for signal in TERM KILL; do
    found=""
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/root" 2>/dev/null)" = "$dir" ] && kill -"$signal" "${p#/proc/}" 2>/dev/null && found=1
    done
    [ -z "$found" ] && break
    sleep 1
  done
  return 0
}

remove_root() {
  local dir=$1
  [ -e "$dir" ] || return 0
  stop_processes_in "$dir"
  unmount_all "$dir"
  if [ -n "$(mounts_under "$dir")" ]; then
    die "not removing $dir: still mounted under it: $(mounts_under "$dir" | tr '\n' ' ')"
  fi
  rm -rf --one-file-system "$dir"
}

# The Debian mirror for $SUITE among the host's apt sources.
host_mirror() {
  apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' 2>/dev/null |
    awk -v suite="$SUITE" '$2 == suite { print $1; exit }'
}

make_cache() {
  [ -x "$CACHE/usr/bin/apt-get" ] && return 0
  command -v debootstrap >/dev/null || die "debootstrap is not installed (tools/install-packages.sh debootstrap)"
  local mirror partial="$CACHE.partial.$$"
  mirror=$(host_mirror)
  [ -n "$mirror" ] || die "no '$SUITE' Debian mirror in the host's apt sources"
  echo "fresh-root: making the pristine $SUITE minbase root in $CACHE (once per machine)" >&2
  trap 'remove_root "$partial"' EXIT
  debootstrap --variant=minbase "$SUITE" "$partial" "$mirror" >"$CACHE.log" 2>&1 ||
    die "debootstrap failed; see $CACHE.log"
  # Its own mounts, if it left any, do not belong in the cache.
  unmount_all "$partial"
  rm -rf "$partial/var/cache/apt/archives/"*.deb "$partial/var/lib/apt/lists/"* 2>/dev/null || true
  # A run beside this one may have finished its cache first: keep that one.
  mv -T "$partial" "$CACHE" 2>/dev/null || remove_root "$partial"
  trap - EXIT
}

create() {
  local dir=$1
  [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ] && die "$dir exists and is not empty"
  make_cache
  mkdir -p "$dir"
  trap 'remove_root "$dir"' EXIT
  cp -a --one-file-system "$CACHE/." "$dir/"

  mount -t proc proc "$dir/proc"
  mount -t sysfs sysfs "$dir/sys"
  mkdir -p "$dir/dev/pts" "$dir/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$dir/dev/pts"
  ln -sf pts/ptmx "$dir/dev/ptmx"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$dir/dev/shm"

  # The host's resolver and package sources, as they are today.
  cp -L /etc/resolv.conf "$dir/etc/resolv.conf"
  # And the certificate authorities the host trusts beside Debian's (a
  # network that inspects TLS signs with one of its own): ca-certificates,
  # once installed in the root, adds them to its store as it did on the host,
  # so npm reaches its registry there with verification on.
  if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$dir/usr/local/share/ca-certificates"
    cp -a /usr/local/share/ca-certificates/. "$dir/usr/local/share/ca-certificates/"
  fi
  rm -f "$dir/etc/apt/sources.list" "$dir/etc/apt/sources.list.d/"*
  [ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$dir/etc/apt/sources.list"
  local f
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # A third-party source whose key the pristine root lacks would only make apt fail.
    if grep -qi '^Signed-By:' "$f" &&
      ! grep -i '^Signed-By:' "$f" | awk '{ print $2 }' | while read -r k; do [ -f "$dir$k" ] || exit 1; done; then
      continue
    fi
    cp "$f" "$dir/etc/apt/sources.list.d/"
  done
  trap - EXIT
}

# The project as committed, nothing of this checkout's build or local files.
clone() {
  local dir=$1 project=$1/root/character-demo origin
  origin=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
  [ -x "$dir/usr/bin/env" ] || die "$dir is not a root made by '$0 create'"
  git init -q "$project"
  git -C "$project" fetch -q "$origin" HEAD
  git -C "$project" checkout -q --detach FETCH_HEAD
}

# A bind mount of one folder (never /dev or a parent of the root): removal
# unmounts it before anything is deleted.
share() {
  local dir=$1 folder
  folder=$(realpath -m "$2")
  [ -x "$dir/usr/bin/env" ] || die "$dir is not a root made by '$0 create'"
  case "$folder" in
    / | /dev | /dev/* | /proc | /proc/* | /sys | /sys/*) die "will not share $folder" ;;
  esac
  case "$(realpath -m "$dir")/" in "$folder"/*) die "will not share $folder: it holds the root" ;; esac
  mkdir -p "$folder" "$dir$folder"
  mount --bind "$folder" "$dir$folder"
}

run() {
  local dir=$1
  shift
  [ -x "$dir/usr/bin/env" ] || die "$dir is not a root made by '$0 create'"
  exec chroot "$dir" /usr/bin/env -i HOME=/root PATH="$ROOT_PATH" LANG=C.UTF-8 TERM=dumb \
    DEBIAN_FRONTEND=noninteractive "$@"
}

[ "$(id -u)" -eq 0 ] || die "needs root (chroot and mount)"
[ $# -ge 2 ] || die "usage: $0 create DIR | clone DIR | share DIR FOLDER | run DIR CMD... | remove DIR"
command=$1
shift
case "$command" in
  create) [ $# -eq 1 ] || die "usage: $0 create DIR"; create "$1" ;;
  clone) [ $# -eq 1 ] || die "usage: $0 clone DIR"; clone "$1" ;;
  share) [ $# -eq 2 ] || die "usage: $0 share DIR FOLDER"; share "$1" "$2" ;;
  run) [ $# -ge 2 ] || die "usage: $0 run DIR CMD..."; run "$@" ;;
  remove) [ $# -eq 1 ] || die "usage: $0 remove DIR"; remove_root "$1" ;;
  *) die "unknown command '$command' (create, clone, share, run or remove)" ;;
esac

#!/bin/bash
# Debian source packages for the Windows and the web builds' libraries,
# through a private apt state: the deb-src stanzas are derived at run time
# from this machine's own Debian apt sources (so no mirror is ever written
# down), kept in a file and lists of their own, and the system's apt state is
# left untouched.
#
#   apt-src.sh STATE update              fetch the deb-src lists into STATE
#   apt-src.sh STATE versions PACKAGE    its source versions, newest first
#   apt-src.sh STATE download PACKAGE VERSION   its files into the current folder
#   apt-src.sh STATE fetch PACKAGE FOLDER
#       the newest version whose .dsc and upstream tarball can both be
#       fetched (a mirror's snapshot may lack files of a version it lists),
#       its files in FOLDER/PACKAGE-VERSION (kept: fetched once); prints it
set -euo pipefail
state=$1; shift
command=$1; shift

options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$state/sources.d"
         -o "Dir::State::Lists=$state/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
         -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=root" -q)

# Every enabled Debian "deb" source of this release, as a deb-src stanza.
derive_sources() {
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  # deb822 files: copy each stanza whose Types has deb and whose Suites are this release's.
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    awk -v codename="$codename" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && suites ~ ("(^| )" codename)) {
          print "Types: deb-src"; print "URIs:" uris; print "Suites:" suites; print "Components:" components
          if (signed != "") print "Signed-By:" signed
          print ""
        }
        types = uris = suites = components = signed = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0; next }
      /^URIs:/ { sub(/^URIs:/, ""); uris = $0; next }
      /^Suites:/ { sub(/^Suites:/, ""); suites = $0; next }
      /^Components:/ { sub(/^Components:/, ""); components = $0; next }
      /^Signed-By:/ { sub(/^Signed-By:/, ""); signed = $0; next }
      END { flush() }' "$file"
  done
  # One-line files: each "deb" line of this release as a "deb-src" line.
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$file" ] || continue
    awk -v codename="$codename" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ ("^" codename)) { $1 = "deb-src"; print; break } }' "$file"
  done
}

case $command in
  update)
    mkdir -p "$state/sources.d" "$state/lists/partial"
    derive_sources > "$state/sources.d/debian-src.sources.new"
    # One-line entries cannot live in a .sources file.
    grep -v '^deb-src ' "$state/sources.d/debian-src.sources.new" > "$state/sources.d/debian-src.sources" || true
    grep '^deb-src ' "$state/sources.d/debian-src.sources.new" > "$state/sources.d/debian-src.list" || true
    rm -f "$state/sources.d/debian-src.sources.new"
    if ! grep -q . "$state/sources.d/debian-src.sources" "$state/sources.d/debian-src.list"; then
      echo "apt-src.sh: no Debian apt source of this release found in /etc/apt" >&2; exit 1
    fi
    apt-get "${options[@]}" update >/dev/null
    ;;
  versions)
    apt-cache "${options[@]}" showsrc "$1" | awk -v name="$1" '/^Package:/ { p = $2 } /^Version:/ && p == name { print $2 }' |
      sort -u | sort -r -V
    ;;
  download)
    apt-get "${options[@]}" source --download-only "$1=$2"
    ;;
  fetch)
    package=$1 sources=$2
    for version in $("$0" "$state" versions "$package"); do
      upstream=${version#*:}; upstream=${upstream%-*}
      folder=$sources/$package-$version
      if [ ! -f "$folder/.complete" ]; then
        rm -rf --one-file-system "$folder"; mkdir -p "$folder"
        (cd "$folder" && "$0" "$state" download "$package" "$version" >/dev/null 2>&1) || true
        if ls "$folder"/*.dsc >/dev/null 2>&1 && ls "$folder"/"${package}_$upstream".orig.tar.* >/dev/null 2>&1; then
          touch "$folder/.complete"
        else
          echo "apt-src.sh: $package $version: its files are not all on the mirror, trying an older version" >&2
          continue
        fi
      fi
      echo "$version"; exit 0
    done
    echo "apt-src.sh: no version of the source package $package can be fetched" >&2
    exit 1
    ;;
  *) echo "apt-src.sh: unknown command $command" >&2; exit 2 ;;
esac

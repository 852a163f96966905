#!/usr/bin/env bash
# Installs the Debian packages the Windows cross build needs, only those that are missing: the
# mingw-w64 cross compiler with POSIX threads, zlib built for it, GoogleTest's sources (built
# with the cross compiler) and wine64, which runs the result. cJSON has no mingw package: its
# Debian source package is fetched into the build tree (see scripts/test-windows.sh), for
# which a deb-src entry for the same archive as the system's own is added when none exists.
# Safe to run again.
# Usage: scripts/deps-windows.sh [extra packages...]
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# The headers the core uses, the message compiler, the build tools, dpkg-source: the Linux
# dependencies cover them.
scripts/deps.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64 "$@"

# A deb-src entry for every archive the system installs from, unless apt knows cJSON's source.
if ! apt-cache showsrc cjson 2>/dev/null | grep '^Package: cjson' > /dev/null; then
  list=/etc/apt/sources.list.d/tq58-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # deb822: the same entries with their type deb-src.
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | $sudo tee "$list" > /dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
      | $sudo tee /etc/apt/sources.list.d/tq58-deb-src.list > /dev/null
  else
    echo "No apt source list found to take a deb-src entry from" >&2
    exit 1
  fi
  echo "Added deb-src entries for cJSON's source package"
  $sudo apt-get update -qq
fi

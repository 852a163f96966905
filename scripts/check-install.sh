#!/usr/bin/env bash
# Installs a configured build into a staging folder, checks what it installed, validates the
# desktop entry and the metainfo, builds the Debian package, shows its contents and
# dependencies and has lintian check it: any error or warning fails.
# Usage: scripts/check-install.sh BUILD_DIR (configured with prefix /usr).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
stage=$build/stage
rm -rf "$stage"
DESTDIR="$PWD/$stage" cmake --install "$build" > /dev/null

expected=(
  usr/bin/tq58-manager
  usr/bin/tq58ctl
  usr/lib/udev/rules.d/60-tq58-ftdi.rules
  usr/share/applications/tq58-manager.desktop
  usr/share/icons/hicolor/scalable/apps/tq58-manager.svg
  usr/share/icons/hicolor/256x256/apps/tq58-manager.png
  usr/share/metainfo/example.varnelo.TQ58Manager.metainfo.xml
  usr/share/man/man1/tq58-manager.1.gz
  usr/share/man/man1/tq58ctl.1.gz
  usr/share/doc/tq58-manager/copyright
  usr/share/doc/tq58-manager/changelog.gz
  usr/share/lintian/overrides/tq58-manager
)
# The device library for other programs (component dev, package libtq58-dev).
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected+=(
  usr/include/tq58/Device.h
  usr/lib/$multiarch/libtq58.a
  usr/lib/$multiarch/cmake/tq58/tq58Config.cmake
  usr/lib/$multiarch/cmake/tq58/tq58ConfigVersion.cmake
  usr/lib/$multiarch/pkgconfig/tq58.pc
  usr/share/doc/libtq58-dev/copyright
  usr/share/doc/libtq58-dev/changelog.gz
)
# The English catalogue, once the build makes one.
if [ -f locale/tq58.po ]; then expected+=(usr/share/locale/en/LC_MESSAGES/tq58.mo); fi
missing=0
for f in "${expected[@]}"; do
  if [ -e "$stage/$f" ]; then echo "installed: /$f"; else echo "MISSING: /$f"; missing=1; fi
done
[ "$missing" = 0 ]

desktop-file-validate "$stage/usr/share/applications/tq58-manager.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/example.varnelo.TQ58Manager.metainfo.xml"
# The man pages agree with --help: every option of the help is in the page.
for program in tq58-manager tq58ctl; do
  page=$(gzip -dc "$stage/usr/share/man/man1/$program.1.gz")
  for option in $("$stage/usr/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "${option//-/\\\\-}\|$option" <<< "$page" \
      || { echo "man page of $program lacks $option"; exit 1; }
  done
done

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB > /dev/null)
# The program's package and the device library's -dev package beside it.
deb=$(ls "$build"/tq58-manager_*_*.deb)
dev=$(ls "$build"/libtq58-dev_*_*.deb)
for package in "$deb" "$dev"; do
  echo "== $package"
  dpkg-deb --field "$package" Package Version Architecture Depends
  dpkg-deb --contents "$package" | awk '{print $6}'
done
# The changelog's newest entry is the version the package carries.
version=$(dpkg-deb --field "$deb" Version)
logged=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
[ "$logged" = "$version" ] \
  || { echo "packaging/debian/changelog has no entry for $version (newest: $logged)"; exit 1; }
# Debian's checker: errors and warnings fail; informational tags are shown, and the hardening
# ones fail too (the package's programs are built with Debian's hardening flags).
for package in "$deb" "$dev"; do
  report=$(lintian --display-info --fail-on error,warning "$package" 2>&1) \
    || { echo "$report"; echo "lintian rejects $package"; exit 1; }
  echo "$report"
  if grep -q ' hardening-' <<< "$report"; then echo "$package: programs not hardened"; exit 1; fi
done
# The -dev package as a program uses it: read_device built against it, unpacked, and run.
cmake -DBUILD="$(cd "$build" && pwd)" -DSOURCE="$PWD" -DCXX="$(command -v c++)" -DGENERATOR=Ninja \
  -DMAKE_PROGRAM="$(command -v ninja)" -DVERSION="$version" -DPACKAGE="$(realpath "$dev")" \
  -P examples/installed/BuildAgainstInstall.cmake
echo "$dev: read_device builds against it and runs"

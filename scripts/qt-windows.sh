#!/usr/bin/env bash
# Qt for Windows, built once: Qt's Core, Gui, Widgets and Test with the windows and offscreen
# platforms and the windowsvista style, cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake)
# from Debian's own source package of qt6-base, the same version as the host's Qt tools (moc,
# rcc, uic), which the cross build uses in place of its own. The result is installed into a
# folder of the user's cache, outside every build tree, named by Qt's version and a hash of the
# options and the toolchain file, so that later runs (and other checkouts) reuse it.
# A folder without its completion marker (written last), or missing a file a program needs, is
# removed and built again.
#
# Prints the folder (the prefix for CMAKE_PREFIX_PATH or TQ58_WINDOWS_QT) as its last line.
# Usage: scripts/qt-windows.sh
#   TQ58_JOBS          parallel jobs of the build (default: all processors)
#   TQ58_QT_CACHE      the cache folder (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tq58)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
scripts/deps-windows.sh qt6-base-dev qt6-base-dev-tools > /dev/null

# The version of the host's tools: the cross-built Qt must match it.
version=$(dpkg-query -W -f '${Version}' qt6-base-dev-tools | sed -e 's/^[0-9]*://' -e 's/[+~-].*//')
toolchain=$repo/cmake/mingw-w64-x86_64.cmake

# The modules and parts the window does not use are off; the third-party libraries Qt needs
# (zlib, PCRE2, libpng, libjpeg, FreeType, HarfBuzz, double-conversion) are Qt's own copies,
# compiled in, so that no DLL of the build machine's mingw packages is needed beside them.
# Debian's source has no wintab (tablet events); with Direct2D off, DirectWrite 3 goes too, or
# the windows platform does not link; without OpenGL there is no dynamic choice of it either.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DQT_GENERATE_SBOM=OFF
  -DFEATURE_gui=ON
  -DFEATURE_widgets=ON
  -DFEATURE_testlib=ON
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_opengl=OFF
  -DFEATURE_dynamicgl=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_glib=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d=OFF
  -DFEATURE_directwrite3=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_freetype=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)

cache=${TQ58_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tq58}
hash=$( { printf '%s\n' "$version" "${options[@]}"; cat "$toolchain"; } | sha256sum | cut -c 1-12)
prefix=$cache/qt-$version-mingw-w64-$hash
marker=$prefix/.tq58-complete

# One build at a time into the cache (other checkouts of the project share it): a second run
# waits for the first and then finds its result.
mkdir -p "$cache"
exec 9> "$cache/.qt-windows.lock"
flock 9

# What a program built against the prefix needs of it.
complete() {
  [ -f "$marker" ] && [ -f "$prefix/bin/Qt6Core.dll" ] && [ -f "$prefix/bin/Qt6Gui.dll" ] &&
    [ -f "$prefix/bin/Qt6Widgets.dll" ] && [ -f "$prefix/bin/Qt6Test.dll" ] &&
    [ -f "$prefix/plugins/platforms/qwindows.dll" ] &&
    [ -f "$prefix/plugins/platforms/qoffscreen.dll" ] &&
    [ -f "$prefix/plugins/styles/qwindowsvistastyle.dll" ] &&
    [ -f "$prefix/lib/cmake/Qt6/Qt6Config.cmake" ]
}

if complete; then
  echo "Qt $version for Windows: reused from $prefix" >&2
  echo "$prefix"
  exit 0
fi
if [ -e "$prefix" ]; then
  echo "Qt $version for Windows in $prefix is incomplete: built again" >&2
fi
rm -rf "$prefix"

# The source package, fetched and unpacked (with Debian's patches) into a scratch folder beside
# the prefix, removed when the build has succeeded (kept with its logs when it fails).
work=$prefix.work
rm -rf "$work"
mkdir -p "$work/source"
(cd "$work/source" && apt-get source -qq "qt6-base=$(dpkg-query -W -f '${Version}' qt6-base-dev-tools)" \
  > /dev/null 2>&1 || apt-get source -qq qt6-base > /dev/null)
source=
for folder in "$work/source"/qt6-base-*/; do source=${folder%/}; done
if [ -z "$source" ] || [ ! -f "$source/CMakeLists.txt" ]; then
  echo "apt-get source qt6-base gave no source folder" >&2
  exit 1
fi

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
echo "Qt $version for Windows: building into $prefix" >&2
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" "${launcher[@]}" > "$work/configure.log" 2>&1 ||
  { tail -n 60 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j "${TQ58_JOBS:-$(nproc)}" > "$work/build.log" 2>&1 ||
  { grep -A 30 -m 3 '^FAILED: ' "$work/build.log" >&2 || tail -n 60 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" > "$work/install.log" 2>&1 ||
  { tail -n 40 "$work/install.log" >&2; exit 1; }
# The marker last, once everything is in place.
touch "$marker"
if ! complete; then
  rm -f "$marker"
  echo "Qt $version for Windows in $prefix lacks a file after its install" >&2
  exit 1
fi
rm -rf "$work"
echo "$prefix"

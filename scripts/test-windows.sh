#!/usr/bin/env bash
# The Windows build: installs what it needs (scripts/deps-windows.sh), cross-builds the layers
# without a toolkit, the simulated bench, tq58ctl.exe and their tests with mingw-w64 into
# build/windows, runs the tests under wine64 (its prefix inside the build tree, no display
# needed), runs tq58ctl.exe's end-to-end cases through its D2XX backend against the stand-in
# ftd2xx.dll (the hardware lane) and reads the simulated device with tq58ctl.exe. Then it makes
# the download from an optimised build (build/windows-release) and runs the program unpacked
# from it: both lanes of the end-to-end cases, and under a folder named with umlauts. Exit
# status 0 only when all pass. Extra arguments go to the first ctest (e.g. -R cli).
#
# The window too: Qt for Windows, built once into the user's cache (scripts/qt-windows.sh), the
# window cross-built beside tq58ctl.exe, its tests under wine (tests/qt, with the cases of the
# window over the stand-in ftd2xx.dll and of the preferences it shares with tq58ctl.exe), and
# the window from the download, unpacked under the folder named with umlauts, pictured whole
# and fitted to a small screen (both pictures stay in the build tree; their paths are printed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps-windows.sh fonts-dejavu-core
# Its last line is the folder of Qt for Windows.
qt=$(scripts/qt-windows.sh | tail -n 1)

build=build/windows
mkdir -p "$build"
build=$(cd "$build" && pwd)

# cJSON has no mingw package: its Debian source package (with Debian's patches), fetched and
# unpacked once into the build tree and compiled there by the cross build.
cjson_fetch=$build/cjson-source
cjson=$(ls -d "$cjson_fetch"/cjson-*/ 2>/dev/null | head -n 1 || true)
if [ -z "$cjson" ] || [ ! -f "$cjson/cJSON.c" ]; then
  rm -rf "$cjson_fetch"
  mkdir -p "$cjson_fetch"
  (cd "$cjson_fetch" && apt-get source -qq cjson)
  cjson=$(ls -d "$cjson_fetch"/cjson-*/ | head -n 1)
fi

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# No build type: neither optimised nor with debug information, the quickest to build; the
# tests' assertions stay on.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE= -DTQ58_WINDOWS_CORE=ON -DTQ58_WERROR=ON -DTQ58_WINDOWS_QT="$qt" \
  -DTQ58_CJSON_SOURCE="${cjson%/}" "${launcher[@]}"
cmake --build "$build" -j "${TQ58_JOBS:-$(nproc)}"

# The download is made from an optimised build of both programs (no tests in it), and those
# very programs are tried below, unpacked from the zip.
release=$(pwd)/build/windows-release
cmake -S . -B "$release" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTQ58_WINDOWS_CORE=ON -DTQ58_WERROR=ON -DTQ58_BUILD_TESTS=OFF \
  -DTQ58_WINDOWS_QT="$qt" -DTQ58_CJSON_SOURCE="${cjson%/}" "${launcher[@]}"
cmake --build "$release" -j "${TQ58_JOBS:-$(nproc)}" --target tq58ctl_zip

# wine: a prefix of its own in the build tree, made on first use; no messages of its own, no
# window, no offer to install Mono or Gecko.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# The prefix's server ends with the script, whatever the outcome.
trap '"$(dirname "$wine64")/wineserver" -k 2> /dev/null || true' EXIT
"$wine64" cmd /c exit > /dev/null 2>&1 || true

# Everything but the hardware lane, which needs a port ID to run on (below).
ctest --test-dir "$build" --output-on-failure -j "${TQ58_JOBS:-$(nproc)}" -LE hardware "$@"

# tq58ctl.exe's D2XX backend end to end: the hardware lane's cases, run by the copy of
# tq58ctl.exe beside the stand-in ftd2xx.dll (build/windows/standin), without --simulate, on the
# first port ID that copy lists.
standin_ctl=$build/standin/tq58ctl.exe
port=$("$wine64" "$standin_ctl" --lang de ports | tr -d '\r' | sed -n 's/^1\. port-ID: \([0-9]*\)$/\1/p' || true)
if [ -z "$port" ]; then
  echo "tq58ctl.exe beside the stand-in ftd2xx.dll lists no adapter; doctor says:"
  "$wine64" "$standin_ctl" doctor 2>&1 | tr -d '\r' || true
  exit 1
fi
echo "The hardware lane against the stand-in ftd2xx.dll, on port ID $port:"
TQ58_TEST_PORT=$port ctest --test-dir "$build" --output-on-failure -L hardware

# The library is taken from the program's folder or the system's, never from the folder the
# program is started in: the program without the stand-in beside it, started in the stand-in's
# folder, finds no library.
doctor=$(cd "$build/standin" && "$wine64" "$build/apps/tq58ctl/tq58ctl.exe" doctor 2>&1 | tr -d '\r' || true)
grep -q "ftd2xx.dll cannot be loaded" <<< "$doctor" ||
  { echo "tq58ctl.exe took ftd2xx.dll from the current folder; doctor says: $doctor"; exit 1; }

# The program as a user runs it: the simulated device's read-out as JSON.
out=$("$wine64" "$build/apps/tq58ctl/tq58ctl.exe" --simulate --fast read --json | tr -d '\r')
echo "$out"
grep -q '"DeviceId"' <<< "$out" || { echo "tq58ctl.exe read --json printed no read-out"; exit 1; }
# The download as a user unpacks it. Its program runs the end-to-end cases: the simulated lane,
# and the hardware lane with the stand-in ftd2xx.dll put beside it.
zip=$(ls "$release"/tq58-manager-*-windows-x64.zip)
echo "The download: $(basename "$zip"), $(stat -c %s "$zip") bytes"
rm -rf "$build/unpacked"
mkdir -p "$build/unpacked/lanes"
(cd "$build/unpacked/lanes" && cmake -E tar xf "$zip")
shipped=$(ls -d "$build/unpacked/lanes"/tq58-manager-*/)tq58ctl.exe
lanes="$build/tests/endtoend/tq58_endtoend_tests.exe"
echo "The downloaded tq58ctl.exe, simulated lane:"
TQ58_TEST_CTL=$shipped "$wine64" "$lanes" --lane=simulated | tr -d '\r' | tail -n 1
cp "$build/standin/ftd2xx.dll" "$(dirname "$shipped")/"
echo "The downloaded tq58ctl.exe, hardware lane against the stand-in ftd2xx.dll on port ID $port:"
TQ58_TEST_CTL=$shipped TQ58_TEST_PORT=$port "$wine64" "$lanes" --lane=hardware \
  --gtest_filter='EndToEnd.*' | tr -d '\r' | tail -n 1

# Under a folder whose name has umlauts, the program saves a settings file named with umlauts,
# and takes the catalogue beside it in place of its own (a copy whose one changed text shows
# that it was read).
unpacked="$build/unpacked/Prüfplatz Jürgen"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
program=$(ls -d "$unpacked"/tq58-manager-*/)tq58ctl.exe
(cd "$unpacked" && "$wine64" "$program" --simulate --fast save "Einstellung für Linie 4.ini" > /dev/null)
grep -q '^4=' "$unpacked/Einstellung für Linie 4.ini" ||
  { echo "the unpacked tq58ctl.exe did not save the settings file named with umlauts"; exit 1; }
catalogue="$(dirname "$program")/locale/en/LC_MESSAGES/tq58.mo"
sed 's/^msgstr "Connected with device\. ID: %d"$/msgstr "Connected (catalogue beside the program). ID: %d"/' \
  locale/tq58.po > "$build/unpacked/tq58.po"
msgfmt -o "$catalogue" "$build/unpacked/tq58.po"
"$wine64" "$program" --simulate --fast connect | tr -d '\r' |
  grep -q '^Connected (catalogue beside the program)\. ID: 4660$' ||
  { echo "the unpacked tq58ctl.exe did not take the catalogue beside it"; exit 1; }

# The window from the same folder, with nothing but what the download holds (no WINEPATH):
# the DLLs and plugins it needs are all there, with the Windows platform and style.
window="$(dirname "$program")/tq58-manager.exe"
for part in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
  [ -f "$(dirname "$program")/$part" ] || { echo "the download lacks $part"; exit 1; }
done
version=$(env -u WINEPATH "$wine64" "$window" --version | tr -d '\r')
[ "$version" = "TQ58-Manager $(sed -n 's/^project(TQ58Manager VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  { echo "the unpacked tq58-manager.exe --version said: $version"; exit 1; }
# Connected on the simulated bench and pictured into a file named with umlauts; its log (the
# log file) in the words of the catalogue beside it.
log_dir=$("$wine64" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')
log=$("$wine64" winepath -u "$log_dir" | tr -d '\r')/tq58/tq58-manager.log
rm -f "$log"
# A PNG's width and height, from its header.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || return 1
  local b
  read -ra b <<< "$(od -An -tu1 -j16 -N8 "$1" | tr -s ' \n' ' ')"
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3])) $(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}
(cd "$unpacked" && env -u WINEPATH "$wine64" "$window" --simulate --fast --screenshot "Fenster für Linie 4.png")
default_size=$(png_size "$unpacked/Fenster für Linie 4.png" 2> /dev/null) ||
  { echo "the unpacked tq58-manager.exe saved no picture named with umlauts"; exit 1; }
grep -q 'Connected (catalogue beside the program)\. ID: 4660' "$log" ||
  { echo "the unpacked tq58-manager.exe did not connect in the words of the catalogue beside it"; exit 1; }
# The same window on a netbook's screen of 1024x600, as a technician there sees it
# (--fit-screen): through the offscreen platform (Qt for Windows' own plugin, which the download
# does not need) with that one screen, drawing with the fonts the window's tests use. Its
# options are separated by colons, so the screens' file is named without a drive, in the
# current folder. wine hands no QT_ variable to the program: the fonts' folder is set inside.
cat > "$unpacked/netbook.json" << 'SCREENS'
{"screens": [{"name": "netbook", "x": 0, "y": 0, "width": 1024, "height": 600,
  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
SCREENS
offscreen=$("$wine64" winepath -w "$qt/plugins/platforms" | tr -d '\r')
fonts=$("$wine64" winepath -w "$(sed -n 's/^TQ58_WINDOWS_FONTS:PATH=//p' "$build/CMakeCache.txt")" | tr -d '\r')
small_shot="Fenster für Linie 4, 1024x600.png"
# cmd takes the variable up to "&&"; wine quotes each argument with a space for it. The
# program is named from the current folder, as winepath would print the umlauts in the
# console's code page.
(cd "$unpacked" && env -u WINEPATH "$wine64" cmd /c set "QT_QPA_FONTDIR=$fonts&&" \
  "$(basename "$(dirname "$window")")\\tq58-manager.exe" -platformpluginpath "$offscreen" \
  -platform offscreen:configfile=netbook.json --simulate --fast --screenshot "$small_shot" --fit-screen)
small_size=$(png_size "$unpacked/$small_shot" 2> /dev/null) ||
  { echo "the unpacked tq58-manager.exe saved no picture fitted to a screen of 1024x600"; exit 1; }
read -r default_w default_h <<< "$default_size"
read -r small_w small_h <<< "$small_size"
[ "$small_w" -le 1024 ] && [ "$small_h" -le 600 ] && [ "$small_h" -lt "$default_h" ] ||
  { echo "the picture fitted to 1024x600 is ${small_w}x${small_h} (the whole window ${default_w}x${default_h})"; exit 1; }
echo "The window pictured whole, ${default_w}x${default_h}: $unpacked/Fenster für Linie 4.png"
echo "The window pictured on a screen of 1024x600, ${small_w}x${small_h}: $unpacked/$small_shot"
echo "The downloaded tq58-manager.exe: connected and pictured, under a folder named with umlauts."
echo "Windows build: all tests passed under wine."

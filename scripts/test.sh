#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then runs the fuzz targets for a bounded
# number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev desktop-file-utils appstream lintian libbenchmark-dev
jobs=$(nproc)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ58_SANITIZE=ON -DTQ58_WERROR=ON
cmake --build build/test -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build/test --output-on-failure -j "$jobs"

# The programs as the run command builds them, optimised, warnings as errors: they must build
# too, the command line must answer, and they install and package as a user gets them. The
# benchmarks are built with them (not run: speed is theirs to measure, not the test's).
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ58_BUILD_TESTS=OFF \
  -DTQ58_BUILD_BENCH=ON -DTQ58_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build/release -j "$jobs"
QT_QPA_PLATFORM=offscreen build/release/apps/tq58-manager/qt/tq58-manager --version
build/release/apps/tq58ctl/tq58ctl --simulate --fast --yes read > /dev/null
QT_QPA_PLATFORM=offscreen scripts/check-install.sh build/release

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DTQ58_BUILD_FUZZ=ON -DTQ58_BUILD_UI=OFF -DTQ58_BUILD_TESTS=OFF -DTQ58_WERROR=ON
cmake --build build/fuzz -j "$jobs" --target fuzz_format fuzz_device_replies fuzz_sim_fault \
  fuzz_hex2bin fuzz_settings_file fuzz_catalogue fuzz_mo_reader fuzz_recipe fuzz_records
# Bounded by the number of inputs, not by time. The device target runs whole operations per
# input, and the settings file target two saves and loads, so they get fewer.
# What a run finds goes to a scratch folder; the seed corpus in fuzz/corpus stays as it is.
fuzz() {
  local target=build/fuzz/fuzz/$1 corpus=fuzz/corpus/$1
  echo "== $1"
  if [ -d "$corpus" ]; then
    local found
    found=$(mktemp -d)
    "$target" -runs="$2" "$found" "$corpus"
    rm -rf "$found"
  else
    "$target" -runs="$2"
  fi
}
fuzz fuzz_format 20000
fuzz fuzz_device_replies 1500
fuzz fuzz_sim_fault 20000
fuzz fuzz_hex2bin 20000
fuzz fuzz_settings_file 5000
fuzz fuzz_catalogue 20000
fuzz fuzz_mo_reader 20000
fuzz fuzz_recipe 20000
fuzz fuzz_records 20000

# The layers without a toolkit and tq58ctl for Windows, cross-built with mingw-w64, their
# tests under wine.
scripts/test-windows.sh
echo "All tests and fuzz runs passed."

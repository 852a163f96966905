#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it against the simulated device.
# Extra arguments go to the program (e.g. scripts/run.sh without --simulate: see README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ58_BUILD_TESTS=OFF
cmake --build build/release --target tq58-manager
exec build/release/apps/tq58-manager/qt/tq58-manager --simulate "$@"

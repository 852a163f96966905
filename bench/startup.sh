#!/usr/bin/env bash
# Start-up of the window against a bare Qt window of the same size: the program with
# --simulate --fast and tq58_bare_window are started alternately, PAIRS times each, and each
# reports (through the TQ58_STARTUP_PROBE hook) when its window was first exposed and painted
# and its peak resident memory until then. Prints every run, each one's median time from the
# start of the process to the visible window and median peak memory, and the two ratios.
#
# Usage: bench/startup.sh [BUILD_DIR] [PAIRS]
#   BUILD_DIR  a Release build configured with -DTQ58_BUILD_BENCH=ON (default build/release)
#   PAIRS      at least 10 (default 15)
# Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb, say),
# in a home folder of its own, so that nothing of the user's setup is read or written.

set -euo pipefail
export LC_ALL=C

build=${1:-build/release}
pairs=${2:-15}
manager=$build/apps/tq58-manager/qt/tq58-manager
bare=$build/bench/tq58_bare_window
for program in "$manager" "$bare"; do
  [[ -x $program ]] || { echo "startup.sh: $program not built" >&2; exit 2; }
done
if ((pairs < 10)); then
  echo "startup.sh: at least 10 pairs" >&2
  exit 2
fi

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
  XDG_CACHE_HOME=$scratch/cache XDG_STATE_HOME=$scratch/state
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"

# One start: prints "<ms to the visible window> <peak KiB> <width> <height>".
probe=$scratch/probe
start_once() {
  rm -f "$probe"
  local start=${EPOCHREALTIME/./}
  TQ58_STARTUP_PROBE=$probe "$@" >/dev/null 2>&1 || true
  [[ -s $probe ]] || { echo "startup.sh: $1 reported nothing" >&2; exit 1; }
  local at peak width height
  read -r at peak width height <"$probe"
  echo "$(((at - start) / 1000)).$(((at - start) % 1000 / 100)) $peak $width $height"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# A start of each first, not counted: the caches (fonts, the libraries) are warm from here on,
# and the program tells the size of its window.
read -r _ _ width height < <(start_once "$manager" --simulate --fast)
start_once "$bare" "$width" "$height" >/dev/null

: >"$scratch/manager"
: >"$scratch/bare"
printf '%-5s %-22s %-22s\n' pair "program ms / KiB" "bare ms / KiB"
for ((i = 1; i <= pairs; i++)); do
  read -r mt mp _ _ < <(start_once "$manager" --simulate --fast)
  read -r bt bp _ _ < <(start_once "$bare" "$width" "$height")
  echo "$mt $mp" >>"$scratch/manager"
  echo "$bt $bp" >>"$scratch/bare"
  printf '%-5d %-22s %-22s\n' "$i" "$mt / $mp" "$bt / $bp"
done

mtime=$(cut -d' ' -f1 "$scratch/manager" | median)
mpeak=$(cut -d' ' -f2 "$scratch/manager" | median)
btime=$(cut -d' ' -f1 "$scratch/bare" | median)
bpeak=$(cut -d' ' -f2 "$scratch/bare" | median)
echo
echo "window ${width}x${height}, $pairs pairs, QT_QPA_PLATFORM=$QT_QPA_PLATFORM"
printf 'median time to the visible window: program %s ms, bare %s ms, ratio %s\n' \
  "$mtime" "$btime" "$(awk -v a="$mtime" -v b="$btime" 'BEGIN {printf "%.2f", a / b}')"
printf 'median peak memory:                program %s KiB, bare %s KiB, ratio %s\n' \
  "$mpeak" "$bpeak" "$(awk -v a="$mpeak" -v b="$bpeak" 'BEGIN {printf "%.2f", a / b}')"

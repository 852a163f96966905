#!/usr/bin/env bash
# Several adapters at once against one alone, in real time: tq58ctl runs `read`, `send` and
# `flash` through one simulated adapter (--simulate=1 --port 1), then through 2, 8 and 16 of
# them at once (--simulate=N --port all), and prints a table of the wall times and each one's
# ratio to one adapter. Each adapter runs its device on its own thread, from its open to its
# close, so the ratio stays near 1: the goal is at most 1.02.
#
# Usage: bench/parallel.sh [TQ58CTL] [ADAPTERS...]
#   TQ58CTL   the built command line program (default build/release/apps/tq58ctl/tq58ctl); this
#             script builds nothing
#   ADAPTERS  the counts to run at once, each 2 to 16 (default 2 8 16)
# Environment:
#   PARALLEL_COMMANDS  the commands to measure (default "read send flash")
#   PARALLEL_RUNS      runs of read and send for each count, the median counted (default 5);
#                      a flash runs once (an update at 2400 baud takes a minute or two)
#   PARALLEL_STATION   1: then a whole recipe through the station, one device against the
#                      largest count
# The firmware file is made here: the whole application area, 16 bytes a record. Runs in a
# home folder of its own, so that the backups before a write and the preferences do not touch
# the user's.

set -euo pipefail
export LC_ALL=C

ctl=${1:-build/release/apps/tq58ctl/tq58ctl}
shift || true
counts=("$@")
((${#counts[@]})) || counts=(2 8 16)
read -r -a commands <<<"${PARALLEL_COMMANDS:-read send flash}"
runs=${PARALLEL_RUNS:-5}
[[ -x $ctl ]] || { echo "parallel.sh: $ctl not built" >&2; exit 2; }
for n in "${counts[@]}"; do
  if ! [[ $n =~ ^[0-9]+$ ]] || ((n < 2 || n > 16)); then
    echo "parallel.sh: 2 to 16 adapters" >&2
    exit 2
  fi
done
((runs >= 1)) || { echo "parallel.sh: PARALLEL_RUNS at least 1" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
  XDG_CACHE_HOME=$scratch/cache XDG_STATE_HOME=$scratch/state
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"

# Intel HEX over addresses 0 .. 14847 (the application area): record n holds 16 bytes
# counting up from n, each record with its checksum; then the end record.
hex=$scratch/bench-TQ58.hex
awk 'BEGIN {
  for (a = 0; a < 14848; a += 16) {
    sum = 16 + int(a / 256) + a % 256
    line = sprintf(":10%04X00", a)
    for (i = 0; i < 16; i++) {
      b = (int(a / 16) + i) % 256
      line = line sprintf("%02X", b)
      sum += b
    }
    printf "%s%02X\n", line, (256 - sum % 256) % 256
  }
  print ":00000001FF"
}' >"$hex"
examples=$(cd "$(dirname "$0")/../examples/station" && pwd)
cp "$examples/line4.ini" "$examples/ids.json" "$scratch/"

# One run of tq58ctl in real time: prints its wall time in milliseconds; its output is kept
# and shown when it fails.
run() {
  local name=$1
  shift
  local start=${EPOCHREALTIME/./}
  if ! "$ctl" "$@" >"$scratch/$name.out" 2>&1; then
    echo "parallel.sh: tq58ctl $* failed:" >&2
    cat "$scratch/$name.out" >&2
    exit 1
  fi
  local end=${EPOCHREALTIME/./}
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

# The median wall time of a command on one adapter (ADAPTERS 1) or on ADAPTERS at once.
measure() {
  local command=$1 adapters=$2 times=$3
  local -a args
  case $command in
    read) args=(read) ;;
    send) args=(send "$scratch/line4.ini") ;;
    flash) args=(flash "$hex") ;;
    *) echo "parallel.sh: no such command: $command" >&2; exit 2 ;;
  esac
  local port=all
  ((adapters == 1)) && port=1
  for ((i = 0; i < times; i++)); do
    run "$command-$adapters-$i" --simulate="$adapters" --port "$port" --yes "${args[@]}"
  done | median
}

printf '%-8s %9s %10s %7s\n' command adapters "wall ms" ratio
worst=0
for command in "${commands[@]}"; do
  times=$runs
  [[ $command == flash ]] && times=1
  one=$(measure "$command" 1 "$times")
  printf '%-8s %9d %10d %7s\n' "$command" 1 "$one" "1.000"
  for n in "${counts[@]}"; do
    many=$(measure "$command" "$n" "$times")
    ratio=$(awk -v a="$many" -v b="$one" 'BEGIN { printf "%.3f", a / b }')
    printf '%-8s %9d %10d %7s\n' "$command" "$n" "$many" "$ratio"
    worst=$(awk -v a="$ratio" -v b="$worst" 'BEGIN { print (a > b) ? a : b }')
  done
done
echo "worst ratio: $worst (goal: at most 1.02)"

# A whole recipe through the station: the firmware, the line's setup, an ID and the last check,
# on one device and on the largest count plugged in at once.
[[ ${PARALLEL_STATION:-} == 1 ]] || exit 0
adapters=${counts[-1]}
cp "$hex" "$scratch/TQ58_bench.hex"
cat >"$scratch/recipe.toml" <<'TOML'
firmware = "TQ58_bench.hex"
firmware_version = "9.9"
settings = "line4.ini"
id = 4711
catalogue = "ids.json"
TOML
one=$(run station-one --simulate=1 --yes station "$scratch/recipe.toml" --count 1)
printf '%-22s %8d ms\n' "station, 1 device:" "$one"
many=$(run station-many --simulate="$adapters" --yes station "$scratch/recipe.toml" \
  --count "$adapters")
printf '%-22s %8d ms\n' "station, $adapters at once:" "$many"
awk -v a="$many" -v b="$one" 'BEGIN { printf "ratio: %.3f\n", a / b }'

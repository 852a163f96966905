#!/usr/bin/env bash
# Several adapters at once against one alone, in real time: tq58ctl flashes a firmware file
# through one simulated adapter (--simulate=1 --port 1), then through ADAPTERS of them at once
# (--simulate=ADAPTERS --port all), and prints both wall times and their ratio. Each adapter
# runs its device on its own thread, so the ratio stays near 1: the goal is at most 1.10.
#
# Usage: bench/parallel.sh [TQ58CTL] [ADAPTERS]
#   TQ58CTL   the built command line program (default build/release/src/cli/tq58ctl); this
#             script builds nothing
#   ADAPTERS  2 to 16 (default 8)
# The firmware file is made here: the whole application area, 16 bytes a record. Runs in a
# home folder of its own, so that the backups before the update and the preferences do not
# touch the user's. An update at 2400 baud takes a minute or two; each half runs once.

set -euo pipefail
export LC_ALL=C

ctl=${1:-build/release/src/cli/tq58ctl}
adapters=${2:-8}
[[ -x $ctl ]] || { echo "parallel.sh: $ctl not built" >&2; exit 2; }
if ((adapters < 2 || adapters > 16)); then
  echo "parallel.sh: 2 to 16 adapters" >&2
  exit 2
fi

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

# The ratio of two wall times.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "ratio: %.3f (goal: at most 1.10)\n", a / b }'
}

one=$(run one --simulate=1 --port 1 --yes flash "$hex")
printf '%-22s %8d ms\n' "1 adapter:" "$one"
many=$(run many --simulate="$adapters" --port all --yes flash "$hex")
printf '%-22s %8d ms\n' "$adapters adapters at once:" "$many"
ratio "$many" "$one"

# A whole recipe through the station: the firmware, the line's setup, an ID and the last check,
# on one device and on ADAPTERS plugged in at once.
[[ ${PARALLEL_FLASH_ONLY:-} == 1 ]] && exit 0
examples=$(cd "$(dirname "$0")/../examples/station" && pwd)
cp "$examples/line4.ini" "$examples/ids.json" "$scratch/"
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
ratio "$many" "$one"

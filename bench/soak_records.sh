#!/usr/bin/env bash
# The station's soak, not a test: COUNT devices (default 10,000) through eight simulated
# adapters on virtual time (--fast, the bench swapping each finished device for a new one),
# their records into a PostgreSQL server of the soak's own (scripts/test-database.sh), with the
# report file as the spool. The station's resident memory is sampled once a second against the
# records spooled so far; at the end every record must be in the database, once.
# Usage: bench/soak_records.sh [BUILD_DIR (default build/release)] [COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
count=${2:-10000}
ctl=$build/apps/tq58ctl/tq58ctl
work=$(mktemp -d /tmp/tq58-soak-XXXXXX)
chmod 755 "$work"
server=$work/db
trap 'scripts/test-database.sh stop "$server" > /dev/null 2>&1 || true; rm -rf "$work"' EXIT
scripts/test-database.sh start "$server"
admin="postgresql:///postgres?host=$server/socket&user=tq58"
"$ctl" records init "$admin"
psql -X -q "$admin" -c "GRANT USAGE ON SCHEMA tq58 TO station" \
  -c "GRANT SELECT ON tq58.schema_version TO station" \
  -c "GRANT INSERT ON tq58.runs, tq58.steps TO station"
# The station's password through libpq's environment, as a plant would keep it in ~/.pgpass.
PGPASSWORD=$(cat "$server/station-password")
export PGPASSWORD
spool=$work/spool.jsonl
started=$(date +%s)
# Without the backups before each write: their folder would hold one file per device, and each
# backup lists that folder, which is the backups' cost to measure, not the station's. The state
# folder is a file, so no backup can be made, and --no-backup writes without one.
touch "$work/state"
XDG_STATE_HOME=$work/state "$ctl" --simulate=8 --fast --yes --no-backup --fault swap-after=3000 \
  station examples/station/line4.toml --count "$count" --station soak \
  --report "postgresql://station@/postgres?host=$server/socket" --report "$spool" \
  > "$work/out" 2>&1 &
pid=$!
echo "seconds records rss_kib" > "$work/memory"
while kill -0 "$pid" 2> /dev/null; do
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2> /dev/null || true)
  records=0
  [ -f "$spool" ] && records=$(wc -l < "$spool")
  [ -n "$rss" ] && echo "$(($(date +%s) - started)) $records $rss" >> "$work/memory"
  sleep 1
done
status=0
wait "$pid" || status=$?
elapsed=$(($(date +%s) - started))
unset PGPASSWORD

spooled=$(wc -l < "$spool")
stored=$(psql -X -A -t "$admin" -c "SELECT count(*) FROM tq58.runs")
distinct=$(psql -X -A -t "$admin" -c "SELECT count(DISTINCT uuid) FROM tq58.runs")
steps=$(psql -X -A -t "$admin" -c "SELECT count(*) FROM tq58.steps")
passed=$(psql -X -A -t "$admin" -c "SELECT count(*) FROM tq58.runs WHERE pass")
tail -n 2 "$work/out"
echo "status $status, $elapsed s: $spooled records spooled, $stored stored ($distinct distinct, $passed pass), $steps steps"
echo "resident memory (KiB) by records spooled:"
awk 'NR > 1 {print}' "$work/memory" | awk -v n="$(($(wc -l < "$work/memory") - 1))" \
  'BEGIN {split("1 2 5 10 25 50 75 90 100", p, " ")} {row[NR] = $0}
   END {for (i = 1; i <= 9; ++i) {k = int(n * p[i] / 100); if (k < 1) k = 1; print "  " p[i] "%: " row[k]}}'
max=$(awk 'NR > 1 && $3 > m {m = $3} END {print m}' "$work/memory")
echo "  peak: $max KiB"
[ "$status" -eq 0 ] && [ "$spooled" -eq "$count" ] && [ "$stored" -eq "$count" ] && [ "$distinct" -eq "$count" ]

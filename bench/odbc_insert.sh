#!/usr/bin/env bash
# Bulk insert through the ODBC library beside psql's \copy of the same rows, in one run.
# Needs the test services (scripts/test-services start) and a build with benchmarks:
#   cmake -S . -B build && cmake --build build --target odbc_insert_bench
#   bash bench/odbc_insert.sh [BUILD-DIR] [ROWS]
# Prints rows per second of each, the ratio, and the ODBC figures under other driver options.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
rows="${2:-100000}"
[ -f "$here/build/services/env" ] && source "$here/build/services/env"
port="${LORVANE_PG_PORT:?start the test services first}"
user="${LORVANE_PG_USER:-postgres}"
db="${LORVANE_PG_DB:-lorvane_test}"
bench="$build/bench/odbc_insert_bench"
tsv="$(mktemp)"
trap 'rm -f "$tsv"' EXIT
base="driver={PostgreSQL Unicode};server=127.0.0.1;port=$port;database=$db;uid=$user;pwd=;CommLog=0"
table="bench_odbc_insert_$$"

export PGOPTIONS="-c client_min_messages=warning"
last_insert=""
run_odbc() {  # label, extra connection options
  local out fetch
  out="$("$bench" "$base;$2" "$table" "$rows" --tsv "$tsv")"
  last_insert="$(awk '/^insert_rows_per_second/ {print $2}' <<<"$out")"
  fetch="$(awk '/^fetch_rows_per_second/ {print $2}' <<<"$out")"
  printf '%-40s insert %10s rows/s   fetch %10s rows/s\n' "$1" "$last_insert" "$fetch"
}

run_odbc "odbc (driver defaults, BatchSize 100)" ""
odbc_default="$last_insert"
run_odbc "odbc BatchSize=1000" "BatchSize=1000"
run_odbc "odbc UseServerSidePrepare=0" "UseServerSidePrepare=0"
run_odbc "odbc Protocol=7.4-0 (no savepoints)" "Protocol=7.4-0"

psql_table="${table}_copy"
psql -q -h 127.0.0.1 -p "$port" -U "$user" -d "$db" -c "drop table if exists $psql_table" \
  -c "create table $psql_table (id integer, name varchar(40), score double precision, day date, note varchar(40))"
start=$(date +%s.%N)
psql -q -h 127.0.0.1 -p "$port" -U "$user" -d "$db" -c "\\copy $psql_table from '$tsv'"
end=$(date +%s.%N)
copy_rate=$(awk -v r="$rows" -v s="$start" -v e="$end" 'BEGIN {printf "%.0f", r / (e - s)}')
printf '%-40s insert %10s rows/s\n' "psql \\copy" "$copy_rate"
awk -v a="$odbc_default" -v b="$copy_rate" 'BEGIN {printf "ratio odbc/copy %.2f\n", a / b}'
psql -q -h 127.0.0.1 -p "$port" -U "$user" -d "$db" -c "drop table if exists $psql_table" -c "drop table if exists $table"

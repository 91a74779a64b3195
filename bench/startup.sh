#!/usr/bin/env bash
# What one lorvane process costs that opens a project and converts one small file to SQL text:
# the shared libraries it maps, the dynamic loader's own statistics, and the wall time of N
# runs one after the other (default 100).
#   bash bench/startup.sh [BUILD-DIR] [N]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-100}
program="$build/lorvane"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"
mkdir -p "$work/Lorvane/projects" "$work/out"
cp -r "$here/samples/demo" "$work/Lorvane/projects/demo"
xml="$work/small.xml"
cp "$(ls "$here"/samples/xml/*.xml | head -n 1)" "$xml"
run() { "$program" -proj=demo -noui -file="$xml" -format=sql -outfolder="$work/out" >/dev/null; }

run  # warm-up, and a check that it works
echo "shared libraries mapped: $(ldd "$program" | grep -c '=>')"
LD_DEBUG=statistics "$program" -proj=demo -noui -file="$xml" -format=sql -outfolder="$work/out" 2>&1 >/dev/null |
  grep -E 'total startup time|number of relocations:|relative relocations' | sed 's/^ *[0-9]*: *//' | head -n 3
start=$(date +%s.%N)
for _ in $(seq "$runs"); do run; done
end=$(date +%s.%N)
echo "$runs runs: $(echo "$end - $start" | bc -l | cut -c1-6) s, $(echo "($end - $start) * 1000 / $runs" | bc -l | cut -c1-5) ms per process"
if command -v perf >/dev/null && perf stat -x, true >/dev/null 2>&1; then
  perf stat -x, -e instructions,page-faults -r 20 "$program" -proj=demo -noui -file="$xml" -format=sql \
    -outfolder="$work/out" 2>&1 >/dev/null | awk -F, '{printf "%s per process: %s\n", $3, $1}'
fi

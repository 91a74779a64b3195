#!/usr/bin/env bash
# Start-up of a run without a window: `lorvane -proj=demo -noui` (open the demo project and end),
# N times for each program given, alternating; prints the mean wall time per run of each. The
# window lives in a module the program loads only when it shows a window, so a -noui run should
# start as fast as a program built without the window (-DLORVANE_WITH_GUI=OFF).
#   bench/startup_bench.sh [-n RUNS] PROGRAM...
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=300
if [ "${1:-}" = "-n" ]; then runs=$2; shift 2; fi
[ $# -ge 1 ] || { echo "usage: $0 [-n RUNS] PROGRAM..." >&2; exit 2; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Lorvane/projects"
cp -R "$here/samples/demo" "$home/Lorvane/projects/demo"
export HOME="$home"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

declare -A total
for program in "$@"; do total[$program]=0; "$program" -proj=demo -noui >/dev/null; done
for ((i = 0; i < runs; i++)); do
  for program in "$@"; do
    start=$(date +%s%N)
    "$program" -proj=demo -noui >/dev/null
    end=$(date +%s%N)
    total[$program]=$((total[$program] + end - start))
  done
done
for program in "$@"; do
  awk -v ns="${total[$program]}" -v n="$runs" -v p="$program" \
    'BEGIN { printf "%-50s %7.2f ms per run (%d runs)\n", p, ns / n / 1e6, n }'
done

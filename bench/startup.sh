#!/usr/bin/env bash
# Measures the program as a whole over several runs and prints the medians: the time from start
# until its event loop runs (the "Event loop running" log line) and the resident memory when
# idle. Usage: bench/startup.sh [path to grabwire] [runs]
set -euo pipefail
program="${1:-$(dirname "$0")/../build/bin/grabwire}"
runs="${2:-9}"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
starts=()
rss=()
for run in $(seq "$runs"); do
    export XDG_CONFIG_HOME="$root/$run/config" XDG_DATA_HOME="$root/$run/data"
    export XDG_RUNTIME_DIR="$root/$run/run"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    begin=$(date +%s%N)
    "$program" &
    pid=$!
    log=""
    for _ in $(seq 500); do
        log=$(ls "$XDG_CONFIG_HOME"/Grabwire/Grabwire.log_*.log 2>/dev/null | head -n 1 || true)
        [ -n "$log" ] && grep -q 'Event loop running' "$log" && break
        sleep 0.01
    done
    # The line carries the time of day it was written; compare it with the start moment.
    stamp=$(grep -a 'Event loop running' "$log" | head -n 1 | cut -d' ' -f1)
    day=$(date -d "@$((begin / 1000000000))" +%F)
    ready=$(date -d "$day $stamp" +%s%N)
    starts+=($(( (ready - begin) / 1000000 )))
    sleep 1
    rss+=($(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"))
    kill -TERM "$pid"
    wait "$pid" || true
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "start until event loop: median $(median "${starts[@]}") ms (runs: ${starts[*]})"
echo "resident memory idle:   median $(( $(median "${rss[@]}") / 1024 )) MiB (KiB: ${rss[*]})"

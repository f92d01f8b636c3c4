#!/usr/bin/env bash
# Grabwire side by side with a bare Qt 6 tray program (the floor, built here) and, when they are
# installed, Debian's flameshot and ksnip. Each run has a private desktop of its own (Xvfb on a
# display it picks itself, openbox, a private session bus and folders) whose notification area
# is bench_tray_probe; the programs take turns in every round. Printed: the medians of
#   start to tray icon   from the program's start until its icon is docked and mapped
#   idle RSS, PSS        resident and proportional memory once it has settled (12 s after its
#                        icon: a start's welcome balloon stays 10 s), with nothing running
#   wake-ups/s           context switches of all its threads over the next 10 s
#   command to overlay   from the capture command until a full-screen window is mapped
# and Grabwire's ratios to the fastest peer (start) and to the bare program (memory).
# The desktop has the notification service of a usual desktop (dunst, where installed), which
# shows the programs' balloons; NOTIFICATIONS=0 leaves it out, so that each program draws its
# balloons itself.
# Usage: bench/compare.sh [rounds, default 5]   (IDLE_SECONDS=10 sets the idle window,
# SETTLE_SECONDS=12 the wait before it)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
rounds="${1:-5}"
idle="${IDLE_SECONDS:-10}"
settle="${SETTLE_SECONDS:-12}"
bin="$repo/build/bin"
notifications="${NOTIFICATIONS:-1}"
command -v dunst >/dev/null || notifications=0
source "$repo/tests/e2e/private_bus.sh"

bash "$repo/scripts/build.sh" grabwire bench_bare_tray bench_tray_probe >/dev/null
programs=(bare grabwire)
for peer in flameshot ksnip; do
    command -v "$peer" >/dev/null && programs+=("$peer")
done

work=$(mktemp -d)
run_pids=()
stop_run() {
    for ((i = ${#run_pids[@]} - 1; i >= 0; i--)); do kill "${run_pids[i]}" 2>/dev/null || true; done
    for pid in "${run_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    run_pids=()
}
trap 'stop_run; rm -rf "$work"' EXIT

# wait_for FILE PATTERN: waits up to 10 s until a line of FILE matches; prints the first match.
wait_for() {
    for _ in $(seq 1000); do
        if grep -m 1 -E "$2" "$1" 2>/dev/null; then return 0; fi
        sleep 0.01
    done
    return 1
}

# A private desktop for one run under $1: DISPLAY, the folders, the probes.
start_desktop() {
    local dir="$1"
    mkdir -p "$dir/config" "$dir/data" "$dir/home" "$dir/run"
    chmod 700 "$dir/run"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
    run_pids+=($!)
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n 1 "$dir/display")"
    export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/run"
    export HOME="$dir/home" QT_QPA_PLATFORM=xcb
    # A session bus of its own: the peers take their capture command over it. It starts the
    # machine's services on demand but a notification service, which only a run that has one
    # starts (below).
    services_without_notifications "$dir/services"
    private_bus_config "$dir/bus.conf" "unix:tmpdir=$dir/run" "$dir/services"
    dbus-daemon --config-file="$dir/bus.conf" --fork --print-address=1 --print-pid=1 >"$dir/bus"
    export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p "$dir/bus")"
    run_pids+=("$(sed -n 2p "$dir/bus")")
    openbox --sm-disable >/dev/null 2>&1 &
    run_pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
    # The desktop's notification service, as the desktops with a notification area have one:
    # the programs' balloons go there (NOTIFICATIONS=0 leaves it out).
    if [ "$notifications" = 1 ]; then
        dunst -config /dev/null >/dev/null 2>&1 &
        run_pids+=($!)
        for _ in $(seq 100); do
            dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications \
                2>/dev/null | grep -q 'boolean true' && break
            sleep 0.05
        done
    fi
    "$bin/bench_tray_probe" tray >"$dir/tray" &
    run_pids+=($!)
    "$bin/bench_tray_probe" overlay >"$dir/overlay" &
    run_pids+=($!)
    wait_for "$dir/tray" '^ready' >/dev/null && wait_for "$dir/overlay" '^ready' >/dev/null
}

# Grabwire starts as a user who signed in before: no settings window at the start.
seed_grabwire() {
    local cfg="$1/config/Grabwire/Grabwire.cfg"
    mkdir -p "$(dirname "$cfg")"
    cp "$here/compare/Grabwire.cfg" "$cfg"
}

# Run in the background: exec makes the measured process the one whose id the script holds.
launch() {
    case "$1" in
        bare) exec "$bin/bench_bare_tray" ;;
        grabwire) exec "$bin/grabwire" ;;
        flameshot) exec flameshot ;;
        ksnip) exec ksnip ;;
    esac
}
capture_command() {
    case "$1" in
        bare) ;;
        grabwire) xdotool key super+a ;;
        flameshot) flameshot gui >/dev/null 2>&1 & ;;
        ksnip) ksnip -r >/dev/null 2>&1 & ;;
    esac
}

switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null \
        | awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} END {print n + 0}'
}

# measure NAME ROUND: one run; appends "name start rss pss wakeups overlay" to $work/results.
measure() {
    local name="$1" dir="$work/$1-$2"
    start_desktop "$dir"
    [ "$name" = grabwire ] && seed_grabwire "$dir"
    local begin pid dock start rss pss before after wakeups overlay="-"
    begin=$(date +%s%N)
    launch "$name" >"$dir/out" 2>&1 &
    pid=$!
    run_pids+=("$pid")
    if ! dock=$(wait_for "$dir/tray" '^dock '); then
        echo "$name: no tray icon in round $2" >&2
        stop_run
        return
    fi
    start=$(( ($(awk '{print $2}' <<<"$dock") - begin) / 1000 ))
    sleep "$settle"
    before=$(switches "$pid")
    sleep "$idle"
    after=$(switches "$pid")
    wakeups=$(awk -v a="$before" -v b="$after" -v s="$idle" 'BEGIN {printf "%.1f", (b - a) / s}')
    rss=$(awk '/^Rss:/ {print $2}' /proc/"$pid"/smaps_rollup)
    pss=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup)
    if [ "$name" != bare ]; then
        local shown
        shown=$(grep -c '^overlay ' "$dir/overlay" || true)
        begin=$(date +%s%N)
        capture_command "$name"
        for _ in $(seq 500); do
            [ "$(grep -c '^overlay ' "$dir/overlay" || true)" -gt "$shown" ] && break
            sleep 0.01
        done
        local at
        at=$(grep '^overlay ' "$dir/overlay" | sed -n "$((shown + 1))p" | awk '{print $2}')
        [ -n "$at" ] && overlay=$(( (at - begin) / 1000 ))
        xdotool key Escape 2>/dev/null || true
    fi
    echo "$name $start $rss $pss $wakeups $overlay" >>"$work/results"
    stop_run
}

for round in $(seq "$rounds"); do
    for name in "${programs[@]}"; do
        measure "$name" "$round"
    done
done

python3 - "$work/results" "${programs[@]}" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, *values = line.split()
    rows.setdefault(name, []).append(values)
def med(name, i, scale=1.0):
    vals = [float(v[i]) / scale for v in rows.get(name, []) if v[i] != "-"]
    return statistics.median(vals) if vals else None
def fmt(v, digits=1):
    return "-" if v is None else f"{v:.{digits}f}"
print(f"{'program':<10} {'runs':>4} {'start to tray ms':>17} {'idle RSS MB':>12} "
      f"{'idle PSS MB':>12} {'wake-ups/s':>11} {'command to overlay ms':>22}")
for name in sys.argv[2:]:
    print(f"{name:<10} {len(rows.get(name, [])):>4} {fmt(med(name, 0, 1000)):>17} "
          f"{fmt(med(name, 1, 1024)):>12} {fmt(med(name, 2, 1024)):>12} "
          f"{fmt(med(name, 3)):>11} {fmt(med(name, 4, 1000)):>22}")
peers = [p for p in sys.argv[2:] if p not in ("bare", "grabwire")]
g = lambda i, s=1.0: med("grabwire", i, s)
print()
starts = [med(p, 0) for p in peers if med(p, 0) is not None]
if starts and g(0):
    print(f"start to tray, Grabwire / fastest peer:  {g(0) / min(starts):.2f}   (goal <= 0.80)")
if med("bare", 1) and g(1):
    print(f"idle RSS, Grabwire / bare Qt tray:       {g(1) / med('bare', 1):.2f}   (goal <= 1.25)")
    print(f"idle PSS, Grabwire / bare Qt tray:       {g(2) / med('bare', 2):.2f}")
if g(3) is not None:
    print(f"Grabwire wake-ups per second idle:       {g(3):.1f}    (goal 0)")
overlays = [med(p, 4) for p in peers if med(p, 4) is not None]
if overlays and g(4):
    print(f"command to overlay, Grabwire / fastest peer: {g(4) / min(overlays):.2f}")
PY

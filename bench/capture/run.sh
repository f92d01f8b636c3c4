#!/usr/bin/env bash
# Runs the region capture benchmark on its own 1920 x 1080 Xvfb screen with openbox.
# Usage: bench/capture/run.sh [path to bench_capture] [benchmark options]
set -euo pipefail
bench="${1:-$(dirname "$0")/../../build/bin/bench_capture}"
shift || true

root=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$root"
}
trap cleanup EXIT

# A display number the server picks itself, so nothing else on the machine is disturbed.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$root/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$root/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$root/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
export XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$bench" "$@"

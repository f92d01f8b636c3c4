#!/usr/bin/env bash
# Runs the region capture benchmark on its own 1920 x 1080 Xvfb screen with openbox.
# Usage: bench/capture/run.sh [path to bench_capture] [benchmark options]
set -euo pipefail
bench="${1:-$(dirname "$0")/../../build/bin/bench_capture}"
shift || true
if [ -z "${GRABWIRE_BENCH_DISPLAY:-}" ]; then
    exec env GRABWIRE_BENCH_DISPLAY=1 xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
        "$0" "$bench" "$@"
fi
root=$(mktemp -d)
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true; rm -rf "$root"' EXIT
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
export XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$bench" "$@"

#!/usr/bin/env bash
# Runs the region capture benchmark on its own 1920 x 1080 Xvfb screen with openbox.
# Usage: bench/capture/run.sh [path to bench_capture] [benchmark options]
set -euo pipefail
bench="${1:-$(dirname "$0")/../../build/bin/bench_capture}"
shift || true

source "$(dirname "$0")/../../tests/e2e/desktop_session.sh"
desktop_start 1920x1080
desktop_window_manager
"$bench" "$@"

#!/usr/bin/env bash
# Drives the editor harness under Xvfb: draws a rectangle with the mouse, saves the flattened
# picture and checks that the rectangle's red edge is in it where it was drawn.
# Usage: drive.sh <path to grabwire-editor-harness>
set -euo pipefail
harness="$(realpath "$1")"
if [ -z "${DISPLAY:-}" ] || [ -z "${GRABWIRE_UNDER_XVFB:-}" ]; then
    exec env GRABWIRE_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$harness"
fi

root=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
export GRABWIRE_HARNESS_OUTPUT="$root/out.ppm"

fail() { echo "FAIL: $*" >&2; exit 1; }

# No picture given: the harness shows its 800 x 600 test card.
"$harness" "$root/none.png" &
pid=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name "editor harness" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "the harness window never appeared"
xdotool windowmove "$window" 0 0 windowsize "$window" 1000 700 windowfocus --sync "$window"
sleep 0.5
# The card is centred: its top-left corner lies at (100, 50) of the 1000 x 700 control.
xdotool key --window "$window" F5
xdotool mousemove --window "$window" 200 150 mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove --window "$window" $((200 + step * 20)) $((150 + step * 20))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.2
xdotool key --window "$window" ctrl+s
for _ in $(seq 50); do
    [ -s "$GRABWIRE_HARNESS_OUTPUT" ] && break
    sleep 0.1
done
[ -s "$GRABWIRE_HARNESS_OUTPUT" ] || fail "no flattened picture was saved"
sleep 0.2
# The rectangle runs from (100, 100) to (200, 200) of the card, red (214, 8, 8), 2 pixels wide.
python3 - "$GRABWIRE_HARNESS_OUTPUT" <<'PY' || fail "the rectangle is not in the saved picture"
import sys
data = open(sys.argv[1], "rb").read()
fields = data.split(maxsplit=4)
assert fields[0] == b"P6", fields[0]
width, height = int(fields[1]), int(fields[2])
pixels = fields[4]
def at(x, y):
    i = (y * width + x) * 3
    return tuple(pixels[i:i + 3])
assert (width, height) == (800, 600), (width, height)
for x, y in ((150, 100), (150, 99), (200, 150), (150, 200), (100, 150)):
    assert at(x, y) == (214, 8, 8), (x, y, at(x, y))
assert at(150, 150) != (214, 8, 8)
print("rectangle found in the saved picture")
PY

#!/usr/bin/env bash
# Region capture, clipboard rendering and window snapshots on a real X screen: its own Xvfb with
# openbox, a window with a known pattern, and xdotool as the user's mouse and keyboard.
# Usage: capture_e2e.sh <path to capture_driver> [scale factor]
set -euo pipefail
driver="$1"
scale="${2:-1}"

source "$(dirname "$0")/desktop_session.sh"
desktop_start 1280x800
shot="$XDG_CONFIG_HOME/Grabwire/Temp/ScreenShot.bmp"

fail() { echo "FAIL: $*" >&2; exit 1; }
# Starts the driver with a window and waits (up to 10 s) until that window has been painted.
start_window() {
    local out="$root/window.$#.$RANDOM"
    "$driver" "$@" >"$out" &
    pids+=($!)
    for _ in $(seq 100); do
        grep -qs ready "$out" && return 0
        sleep 0.1
    done
    fail "window never painted: $*"
}

desktop_window_manager

start_window pattern 40 40 600 400 "Pattern Window"
pattern_id=$(wait_window "Pattern Window")

# Starts a region capture, plays the input on the overlay, and checks the answer and the file.
# Arguments: xdotool input, expected answer, then the screen area the file must show (or "none").
region_case() {
    local input="$1" expected="$2" area="$3"
    rm -f "$shot"
    QT_SCALE_FACTOR="$scale" "$driver" region >"$root/answer" &
    local pid=$!
    # The overlay takes this name once it is painted and has the keyboard.
    wait_window "Grabwire capture" >/dev/null
    # shellcheck disable=SC2086
    xdotool $input
    wait "$pid" || fail "driver failed for: $input"
    wait_gone "Grabwire capture"
    local answer
    answer=$(cat "$root/answer")
    [ "$answer" = "$expected" ] || fail "answer \"$answer\" for \"$input\", expected \"$expected\""
    if [ "$area" = none ]; then
        [ ! -e "$shot" ] || fail "a file was written for: $input"
    else
        # shellcheck disable=SC2086
        "$driver" verify $area || fail "wrong pixels for: $input"
    fi
    echo "ok: $input -> $answer"
}

drag="mousemove 100 100 mousedown 1 mousemove 180 140 mousemove 300 200 mouseup 1"
region_case "$drag key Return" "captured=1 upload=0 copy=0" "100 100 200 100"
region_case "$drag key ctrl+Return" "captured=1 upload=1 copy=0" "100 100 200 100"
region_case "$drag key ctrl+c" "captured=1 upload=0 copy=1" "100 100 200 100"
region_case "$drag key Escape" "captured=0 upload=0 copy=0" none
region_case "key Escape" "captured=0 upload=0 copy=0" none
# A click without a drag takes the window under the pointer.
region_case "mousemove 300 300 click 1 key Return" "captured=1 upload=0 copy=0" "40 40 600 400"
# Arrow keys: move right and down by one, then one narrower (a step is one logical pixel, so
# the scale factor's number of screen pixels).
region_case "$drag key Right key Down key shift+Left key Return" "captured=1 upload=0 copy=0" \
    "$((100 + scale)) $((100 + scale)) $((200 - scale)) 100"

# Ctrl+S: the user names a file in the save dialog; the selection is written there as PNG and
# the program gets nothing to do.
rm -f "$shot"
QT_SCALE_FACTOR="$scale" "$driver" region >"$root/answer" &
save_pid=$!
wait_window "Grabwire capture" >/dev/null
# shellcheck disable=SC2086
xdotool $drag key ctrl+s
save_dialog=$(wait_window "Save As")
xdotool windowactivate --sync "$save_dialog" 2>/dev/null || true
xdotool type --delay 20 "$root/saved"
xdotool key Return
wait "$save_pid" || fail "driver failed for the save"
[ "$(cat "$root/answer")" = "captured=0 upload=0 copy=0" ] \
    || fail "answer \"$(cat "$root/answer")\" for the save"
[ ! -e "$shot" ] || fail "the save also wrote the capture file"
[ -s "$root/saved.png" ] || fail "no saved.png"
[ "$(identify -format %m "$root/saved.png")" = PNG ] || fail "saved.png is not a PNG"
convert "$root/saved.png" "BMP3:$shot"
"$driver" verify 100 100 200 100 || fail "wrong pixels in the saved file"
echo "ok: ctrl+s saves the selection to the file the user names"

# The window snapshot shows what the screen shows, a window lying over it included.
QT_SCALE_FACTOR="$scale" "$driver" snapshot "$pattern_id" 40 40 600 400 "Pattern Window" \
    || fail "snapshot of the pattern window"
start_window solid 500 300 200 200 "Cover Window"
QT_SCALE_FACTOR="$scale" "$driver" snapshot "$pattern_id" 40 40 600 400 "Pattern Window" \
    500 300 200 200 || fail "snapshot of the covered pattern window"
echo "ok: window snapshots"

# A decorated window: the snapshot takes its frame too. (At scale 1 only: the decoration's odd
# pixel sizes have no exact logical counterpart at other scales.)
if [ "$scale" = 1 ]; then
    start_window solidwm 800 500 200 120 "Framed Window"
    framed_id=$(wait_window "Framed Window")
    extents=$(frame_extents "$framed_id")
    [ -n "$extents" ] || fail "the window manager gave no frame extents"
    IFS=, read -r left right top bottom <<<"$extents"
    info=$(xwininfo -id "$framed_id")
    cx=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    cy=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    cw=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    ch=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
    # The client paints again once the window manager has framed it: poll until it shows.
    framed=""
    for _ in $(seq 50); do
        if "$driver" snapshotframe "$framed_id" $((cx - left)) $((cy - top)) \
            $((cw + left + right)) $((ch + top + bottom)) "Framed Window" "$cx" "$cy" "$cw" "$ch" \
            >"$root/framed"; then
            framed=ok
            break
        fi
        sleep 0.1
    done
    [ -n "$framed" ] || fail "snapshot of the decorated window: $(cat "$root/framed")"
    echo "ok: decorated window snapshot (extents $extents)"
fi

# HTML on the clipboard becomes ScreenShotClipbrd.bmp.
QT_SCALE_FACTOR="$scale" "$driver" html || fail "clipboard HTML"
echo "ok: clipboard HTML"

# Clipboard pictures between programs: ours out as PNG and BMP, PNG or BMP of others in.
clipboard_case() {
    local offer="$1" check="$2"
    # Gone before the owner starts, so the "ready" of the previous owner cannot be read.
    rm -f "$root/clip"
    # shellcheck disable=SC2086
    "$driver" $offer >"$root/clip" &
    local pid=$!
    for _ in $(seq 100); do grep -qs ready "$root/clip" && break; sleep 0.1; done
    grep -qs ready "$root/clip" || fail "clipboard owner never ready: $offer"
    "$driver" "$check" || fail "$check after $offer"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "ok: $offer -> $check"
}
clipboard_case clipcopy clippaste
clipboard_case clipcopy clipformats
clipboard_case "clipoffer png" clippaste
clipboard_case "clipoffer bmp" clippaste

#!/usr/bin/env bash
# The engine's publish commands on a real X screen: its own Xvfb with openbox, the service
# stand-in over loopback, xdotool as the user's mouse and keyboard and xclip as another program
# on the clipboard. Instant uploads must reach the stand-in and leave their link on the X
# clipboard; without InstantUpload the pictures go to the edit window.
# Usage: engine_e2e.sh <path to engine_driver> <path to capture_driver>
set -euo pipefail
driver="$1"
capture_driver="$2"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
desktop_start 1280x800
eval "$(bash "$here/../../tools/service-stub/start.sh" --exit-with $$)"
pids+=("$GRABWIRE_STUB_PID")
out="$root/driver.out"

fail() {
    echo "FAIL: $*" >&2
    sed 's/^/driver: /' "$out" >&2 2>/dev/null || true
    cat "$XDG_CONFIG_HOME"/Grabwire/Grabwire.log* >&2 2>/dev/null || true
    exit 1
}
stub() { curl -sf "http://$GRABWIRE_SERVICE_HOST$1"; }
# The original file names of the forms the stand-in received, one a line, in arrival order.
uploaded_names() {
    stub /_stub/uploads | python3 -c '
import json, sys
for form in json.load(sys.stdin):
    fields = form.get("fields", [])
    orig = [f.get("value") for f in fields if f.get("name") == "orig_file" and f.get("value")]
    files = [f["filename"] for f in fields if f.get("filename")]
    print((orig or files or ["?"])[0])'
}
# Waits (up to 30 s) until the driver has printed a line starting with that text.
wait_line() {
    for _ in $(seq 300); do
        grep -q -- "^$1" "$out" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the driver never printed \"$1\""
}
start_driver() {
    stub /_stub/reset >/dev/null
    : >"$out"
    "$driver" "$@" >"$out" 2>"$root/driver.err" &
    driver_pid=$!
    pids+=("$driver_pid")
}
stop_driver() {
    kill -TERM "$driver_pid" 2>/dev/null || true
    wait "$driver_pid" 2>/dev/null || fail "the driver did not end cleanly"
}
# The link of the last balloon must be on the X clipboard, and the picture behind it AxB pixels
# (or a text file when no size is given).
check_link() {
    local size="${1:-}"
    local link
    link=$(grep '^tip|' "$out" | tail -n 1 | cut -d'|' -f4)
    [[ "$link" == "http://$GRABWIRE_SERVICE_HOST/"* ]] || fail "no link in the balloon: $link"
    local clip
    clip=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ "$clip" = "$link" ] || fail "clipboard holds \"$clip\", expected \"$link\""
    if [ -n "$size" ]; then
        curl -sf -o "$root/uploaded" "${link/\/v\//\/f\/}" || fail "cannot fetch the upload"
        local actual
        actual=$(identify -format '%wx%h' "$root/uploaded") || fail "the upload is no picture"
        [ "$actual" = "$size" ] || fail "uploaded picture is $actual, expected $size"
    fi
}

# The drop zone was hidden once for the capture and shown again after it (ShowDropBox is on).
check_drop_zone() {
    local zone
    zone=$(grep '^dropzone|' "$out" | tr '\n' ' ')
    [ "$zone" = "dropzone|0 dropzone|1 " ] || fail "drop zone: $zone"
}

desktop_window_manager
# A framed window to capture; the window capture takes its frame too.
"$capture_driver" solidwm 300 200 400 300 "Framed Window" >"$root/framed" &
pids+=($!)
framed_id=$(wait_window "Framed Window")
extents=$(frame_extents "$framed_id")
[ -n "$extents" ] || fail "the window manager gave no frame extents"
IFS=, read -r left right top bottom <<<"$extents"
framed_size="$((400 + left + right))x$((300 + top + bottom))"

# Region, uploaded at once: a second command during the selection is turned away.
drag="mousemove 100 100 mousedown 1 mousemove 180 140 mousemove 300 200 mouseup 1"
start_driver screen --uploads 1
wait_window "Grabwire capture" >/dev/null
wait_line "nested returned"
# shellcheck disable=SC2086
xdotool $drag key Return
wait_line done
wait_line returned
grep -q '^error|' "$out" && fail "the upload failed"
check_link 200x100
check_drop_zone
[ "$(uploaded_names | wc -l)" = 1 ] || fail "uploads: $(uploaded_names)"
uploaded_names | grep -q '^clip\.' || fail "upload name: $(uploaded_names)"
stop_driver
echo "ok: region capture uploaded, link on the clipboard"

# Copy, chosen with InstantUpload on: the picture goes to the clipboard and nowhere else.
start_driver screen
wait_window "Grabwire capture" >/dev/null
wait_line "nested returned"
# shellcheck disable=SC2086
xdotool $drag key ctrl+c
wait_line returned
wait_line "tip|"
sleep 1
[ -z "$(uploaded_names)" ] || fail "a copied capture was uploaded: $(uploaded_names)"
xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx 'image/png' \
    || fail "no picture on the clipboard after a copy"
check_drop_zone
stop_driver
echo "ok: a copied capture stays on the clipboard, even with InstantUpload"

# Esc: nothing is written or uploaded.
rm -f "$XDG_CONFIG_HOME/Grabwire/Temp/ScreenShot.bmp"
start_driver screen --uploads 1
wait_window "Grabwire capture" >/dev/null
wait_line "nested returned"
xdotool key Escape
wait_line returned
sleep 1
[ -z "$(uploaded_names)" ] || fail "a cancelled capture uploaded: $(uploaded_names)"
[ ! -e "$XDG_CONFIG_HOME/Grabwire/Temp/ScreenShot.bmp" ] || fail "a cancelled capture left a file"
check_drop_zone
stop_driver
echo "ok: a cancelled capture uploads nothing"

# The window clicked next, uploaded at once, then handed to the edit window with its title.
start_driver window --uploads 1
wait_line returned
xdotool mousemove 500 350 click 1
wait_line done
check_link "$framed_size"
stop_driver
echo "ok: window capture uploaded ($framed_size)"

start_driver window --edit
wait_line returned
xdotool mousemove 500 350 click 1
wait_line "edit|$framed_size|Framed Window"
stop_driver
echo "ok: window capture to the edit window"

# A picture another program put on the clipboard.
convert -size 64x48 xc:'#3070a0' "$root/clip.png"
xclip -selection clipboard -t image/png -i "$root/clip.png"
start_driver clipboard --uploads 1
wait_line done
check_link 64x48
stop_driver
echo "ok: clipboard picture uploaded"

# Text on the clipboard: the rendered picture and the text itself.
printf 'Hello from another program' | xclip -selection clipboard -i
start_driver clipboard --uploads 2
wait_line done
grep -q '^error|' "$out" && fail "an upload failed"
names=$(uploaded_names | sort | tr '\n' ' ')
[[ "$names" == clip.*" htmlclip.txt " ]] || fail "uploads: $names"
check_link
stop_driver
echo "ok: clipboard text uploaded as picture and as text"

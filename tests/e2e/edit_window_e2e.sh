#!/usr/bin/env bash
# The image edit window on a real desktop (Xvfb, openbox, no compositor), used as a user does:
# a capture opens it at its normal size; the user picks tools in its title bar, drags in the
# picture, presses Esc, pastes a larger picture and answers the question, grabs a frame from
# under another on a picture large enough to be composed on a worker, and sends. What the
# service stand-in received is checked pixel by pixel.
# Usage: edit_window_e2e.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
program_session_start

# The picture of the last upload, fetched through the link the service answered with.
fetch_last_upload() {
    local code
    code=$(grep -ao '<code>[^<]*</code>' $log_glob | tail -n 1 | sed 's/<[^>]*>//g')
    [ -n "$code" ] || fail "no code in the service's answer"
    curl -sf -o "$1" "http://$GRABWIRE_SERVICE_HOST/f/$code" || fail "cannot fetch /f/$code"
}
# picture_info FILE: "WIDTH HEIGHT REDPIXELS" (red: the default drawing colour).
picture_info() {
    local size
    size=$(identify -format '%w %h' "$1") || fail "not a picture: $1"
    echo "$size $(convert "$1" -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
print(sum(1 for i in range(0, len(data), 3)
          if data[i] > 180 and data[i + 1] < 70 and data[i + 2] < 70))')"
}

# Hotkey 1, a region dragged and Enter: the edit window "Grabwire (1)", active, at normal size.
capture_to_edit_window() {
    xdotool key super+a
    wait_window "Grabwire capture" >/dev/null
    xdotool mousemove 300 200 mousedown 1 mousemove 500 300 mousemove 700 450 mouseup 1 key Return
    wait_gone "Grabwire capture"
    edit_window=$(wait_window "Grabwire \(1\)")
    sleep 0.5
    xdotool windowactivate --sync "$edit_window" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$edit_window")"
    wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
    # The middle of the picture: the editor lies between the 55 pixel title bar and the 85 pixel
    # bottom bar, inside whatever margin the window has.
    px=$((wx + ww / 2))
    py=$((wy + (wh + 55 - 85) / 2))
}

# The tool buttons of the title bar, left to right, as "x" centres: the buttons are flat on the
# blue bar, so each shows as a run of columns with its icon's (or pressed face's) pixels in the
# bar's middle band; runs closer than 7 pixels are one button, and the wide caption is none.
tool_buttons() {
    import -window root "$root/shot.png"
    convert "$root/shot.png" -depth 8 rgb:- | python3 -c '
import sys
wx, wy, ww, wh, width = (int(v) for v in sys.argv[1:])
data = sys.stdin.buffer.read()
def px(x, y):
    i = (y * width + x) * 3
    return data[i], data[i + 1], data[i + 2]
def blue(p):
    return abs(p[0] - 0x2f) < 12 and abs(p[1] - 0x86) < 12 and abs(p[2] - 0xd8) < 12
# The title bar starts at the first blue row down the middle of the window.
cx = wx + ww // 2
top = next(y for y in range(wy, wy + wh) if blue(px(cx, y)))
band = range(top + 17, top + 38)
inked = [x for x in range(wx, wx + ww) if any(not blue(px(x, y)) for y in band)]
groups = []
for x in inked:
    if groups and x - groups[-1][1] < 7:
        groups[-1][1] = x
    else:
        groups.append([x, x])
runs = [(a + b) // 2 for a, b in groups if 8 <= b - a + 1 <= 52]
print(" ".join(str(r) for r in runs), top + 27)
' "$wx" "$wy" "$ww" "$wh" 1280
}
# click_tool INDEX: clicks the tool button at that place (0 undo, 1 redo, 2 move, 3 arrow, ...
# 8 rectangle ...).
click_tool() {
    local buttons ty
    read -r -a buttons <<<"$(tool_buttons)"
    ty=${buttons[-1]}
    [ "${#buttons[@]}" -ge 16 ] || fail "only $((${#buttons[@]} - 1)) tool buttons found"
    xdotool mousemove "${buttons[$1]}" "$ty" click 1
    sleep 0.3
}
tool_move=2
tool_rectangle=8

desktop_window_manager

# A first run writes the settings; the user then starts with the rectangle tool and silences
# the links window.
"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 1
kill -TERM "$running"
wait "$running" || fail "the first run ended with $?"
sed -i -e 's/SilentMode="False"/SilentMode="True"/' -e 's/ Tool="[0-9]*"/ Tool="3"/' "$settings"
grep -q ' Tool="3"' "$settings" || fail "no tool setting to change"

"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 2
close_start_settings

# Move, then the rectangle tool again (one click must take it), then a drag in the picture of
# the normal-sized window: the window stays where it is and the served picture has the frame.
capture_to_edit_window
click_tool $tool_move
click_tool $tool_rectangle
xdotool mousemove $((px - 80)) $((py - 50)) mousedown 1 mousemove $((px - 20)) $((py - 10)) \
    mousemove $((px + 80)) $((py + 50)) mouseup 1
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$edit_window")"
[ "$X,$Y" = "$wx,$wy" ] || fail "the drag moved the window from $wx,$wy to $X,$Y"
uploads_before=$(upload_count)
xdotool key ctrl+Return
wait_gone "Grabwire \(1\)"
wait_log_count "TWebOperation.UploadFile.Response" 1
[ "$(upload_count)" -gt "$uploads_before" ] || fail "nothing was sent"
fetch_last_upload "$root/first.png"
read -r w h red <<<"$(picture_info "$root/first.png")"
[ "$w x $h" = "400 x 250" ] || fail "the served picture is $w x $h"
[ "$red" -gt 300 ] || fail "the served picture has no rectangle ($red red pixels)"
echo "ok: a drag in the picture draws (after Move and one click on the tool); the window stays"

# One click in the picture, then Esc: the window closes and sends nothing.
capture_to_edit_window
xdotool mousemove "$px" "$py" click 1
sleep 0.3
uploads_before=$(upload_count)
xdotool key Escape
wait_gone "Grabwire \(1\)"
sleep 0.5
[ "$(upload_count)" = "$uploads_before" ] || fail "Esc sent the picture"
echo "ok: Esc closes the window after a click in the picture"

# paste_larger_picture: in a fresh edit window, pastes the clipboard's picture (larger than the
# capture) and answers YES to the question about enlarging the canvas.
paste_larger_picture() {
    capture_to_edit_window
    click_tool $tool_move
    xdotool mousemove "$px" "$py" click 1
    xdotool key ctrl+v
    local question
    question=$(wait_window_of_width '4[0-4][0-9]' "question about the larger picture")
    sleep 0.3
    xdotool windowactivate --sync "$question" 2>/dev/null || true
    xdotool key space
    for _ in $(seq 50); do
        xwininfo -id "$question" 2>/dev/null | grep -q IsViewable || break
        sleep 0.1
    done
    xdotool windowactivate --sync "$edit_window" 2>/dev/null || true
}

# A larger picture pasted: the question comes, YES enlarges the canvas, the upload has it.
convert -size 900x600 xc:'#20a040' "$root/large.png"
xclip -selection clipboard -t image/png -i "$root/large.png"
paste_larger_picture
xdotool key ctrl+Return
wait_gone "Grabwire \(1\)"
wait_log_count "TWebOperation.UploadFile.Response" 2
fetch_last_upload "$root/pasted.png"
read -r w h red <<<"$(picture_info "$root/pasted.png")"
[ "$w x $h" = "900 x 600" ] || fail "the canvas was not enlarged: $w x $h"
echo "ok: a larger pasted picture is asked about, and YES enlarges the canvas"

# A picture large enough that the editor composes on its worker: two rectangles, the second over
# the first, then the first one grabbed from under the second with Move and dragged 80 pixels to
# the left. The served picture has the first frame at its new place: measured against the second
# frame's width, whatever the view's zoom.
convert -size 1600x1000 xc:'#20a040' "$root/huge.png"
xclip -selection clipboard -t image/png -i "$root/huge.png"
paste_larger_picture
click_tool $tool_rectangle
xdotool mousemove $((px - 150)) $((py - 70)) mousedown 1 mousemove $((px - 50)) $((py)) \
    mousemove $((px + 20)) $((py + 70)) mouseup 1
sleep 0.3
xdotool mousemove $((px - 40)) $((py - 80)) mousedown 1 mousemove $((px + 50)) $((py)) \
    mousemove $((px + 150)) $((py + 80)) mouseup 1
sleep 0.3
click_tool $tool_move
xdotool mousemove $((px - 150)) $((py - 30)) mousedown 1
for step in 10 20 30 40 50 60 70 80; do
    xdotool mousemove $((px - 150 - step)) $((py - 30))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.5
xdotool key ctrl+Return
wait_gone "Grabwire \(1\)"
wait_log_count "TWebOperation.UploadFile.Response" 3
fetch_last_upload "$root/moved.png"
read -r w h red <<<"$(picture_info "$root/moved.png")"
[ "$w x $h" = "1600 x 1000" ] || fail "the canvas was not enlarged: $w x $h"
# The frames' upright edges: runs of columns with 30 or more red pixels.
edges=$(convert "$root/moved.png" -depth 8 rgb:- | python3 -c '
import sys
w, h = 1600, 1000
data = sys.stdin.buffer.read()
counts = [0] * w
for y in range(h):
    row = y * w * 3
    for x in range(w):
        i = row + x * 3
        if data[i] > 180 and data[i + 1] < 70 and data[i + 2] < 70:
            counts[x] += 1
groups = []
for x in range(w):
    if counts[x] >= 30:
        if groups and x - groups[-1][1] < 7:
            groups[-1][1] = x
        else:
            groups.append([x, x])
print(" ".join(str((a + b) // 2) for a, b in groups))')
read -r -a edge <<<"$edges"
[ "${#edge[@]}" -eq 4 ] || fail "expected four upright frame edges, found: $edges"
# First frame 150..-60 after the move, the second -40..150: the span over the second's width is
# 380 / 190; without the move it would be 300 / 190.
python3 -c "
import sys
a_left, a_right, b_left, b_right = (int(v) for v in sys.argv[1:])
ratio = (b_right - a_left) / (b_right - b_left)
sys.exit(0 if 1.9 <= ratio <= 2.1 else 1)" "${edge[@]}" \
    || fail "the first frame did not move from under the second: edges $edges"
echo "ok: on a picture the editor composes on its worker, a frame grabbed from under another moves (edges $edges)"

kill -TERM "$running"
wait "$running" || fail "the program ended with $?"
echo "PASS"

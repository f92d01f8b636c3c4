#!/usr/bin/env bash
# The program on a real desktop: its own Xvfb with openbox and trayer as the panel, the service
# stand-in, xdotool as the user and xclip as another program. The drop zone, the tray icon and
# the hotkeys start captures; the zone moves, hides with its close box and comes back with its
# hotkey; what the user left is in the settings at the end.
# Usage: dropzone_e2e.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
program_session_start

no_window_for() {
    sleep "$2"
    ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || fail "$3"
}
# The zone's top left corner on the screen.
zone_position() {
    local info
    info=$(xwininfo -id "$zone")
    echo "$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")" \
        "$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")"
}

# Hotkey 3 (Alt+Win+A), then the file given picked in the file dialog.
pick_file() {
    xdotool key alt+super+a
    wait_window_of_width '[3-9][0-9][0-9]' "file dialog" >/dev/null
    sleep 0.5
    xdotool type --delay 20 "$1"
    xdotool key Return
}
# Hotkey 1, a region chosen with Enter (edit), and the edit window "Grabwire (1)" in front.
capture_to_edit_window() {
    xdotool key super+a
    wait_window "Grabwire capture" >/dev/null
    xdotool mousemove 600 500 mousedown 1 mousemove 700 560 mousemove 840 620 mouseup 1 key Return
    wait_gone "Grabwire capture"
    local edit_window
    edit_window=$(wait_window "Grabwire \(1\)")
    sleep 0.5
    xdotool windowactivate --sync "$edit_window" 2>/dev/null || true
}

desktop_window_manager
trayer --edge top --align right --widthtype pixel --width 100 --height 24 >/dev/null 2>&1 &
pids+=($!)

# A first run writes the settings; the user then turns InstantUpload on and places the zone.
"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 1
kill -TERM "$running"
wait "$running" || fail "the first run ended with $?"
sed -i -e 's/InstantUpload="False"/InstantUpload="True"/' -e 's/SilentMode="False"/SilentMode="True"/' \
    -e 's/PosXDropBox="[0-9-]*"/PosXDropBox="300"/' -e 's/PosYDropBox="[0-9-]*"/PosYDropBox="300"/' \
    "$settings"

"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 2
close_start_settings
zone=$(wait_zone)
wait_zone_shown
read -r zx zy <<<"$(zone_position)"
[ "$zx,$zy" = "300,300" ] || fail "the zone is at $zx,$zy, not at the stored 300,300"
echo "ok: the drop zone is where the settings put it"

# Hotkey 1 (Win+A): a region, uploaded at once, its link on the clipboard.
xdotool key super+a
wait_window "Grabwire capture" >/dev/null
xdotool mousemove 600 500 mousedown 1 mousemove 700 560 mousemove 800 600 mouseup 1 key Return
wait_gone "Grabwire capture"
wait_log_count "TWebOperation.UploadFile.Response" 1
for _ in $(seq 100); do
    link=$(xclip -o -selection clipboard 2>/dev/null || true)
    [[ "$link" == "http://$GRABWIRE_SERVICE_HOST/"* ]] && break
    sleep 0.1
done
[[ "$link" == "http://$GRABWIRE_SERVICE_HOST/"* ]] || fail "no link on the clipboard: $link"
echo "ok: the region hotkey uploads and leaves the link on the clipboard"

# A double click on the zone starts a capture; Esc ends it without an upload.
xdotool mousemove $((zx + 20)) $((zy + 30)) click --repeat 2 --delay 80 1
wait_window "Grabwire capture" >/dev/null
xdotool key Escape
wait_gone "Grabwire capture"
echo "ok: a double click on the zone starts a capture"

# A drag moves the zone; a single click only moves it (no capture). The zone is back once the
# capture has ended.
wait_zone_shown
sleep 0.4
xdotool mousemove $((zx + 20)) $((zy + 30)) mousedown 1 sleep 0.4 mousemove $((zx + 80)) $((zy + 60)) \
    sleep 0.2 mousemove $((zx + 120)) $((zy + 130)) sleep 0.2 mouseup 1
for _ in $(seq 50); do
    read -r nx ny <<<"$(zone_position)"
    [ "$nx,$ny" != "$zx,$zy" ] && break
    sleep 0.1
done
[ "$nx,$ny" != "$zx,$zy" ] || fail "the zone did not move"
zx=$nx
zy=$ny
sleep 0.4
xdotool mousemove $((zx + 20)) $((zy + 30)) click 1
no_window_for "Grabwire capture" 1 "a single click started a capture"
[ "$(upload_count)" = 1 ] || fail "$(upload_count) uploads, expected one"
echo "ok: the zone moves by drag, and a single click starts nothing"

# The tray icon: a left click starts a capture.
tray_icon=$(xwininfo -root -tree | awk '/"Grabwire": \("grabwire" "Grabwire"\)/ && $NF ~ /^\+1[0-9][0-9][0-9]\+[0-9]$/ {
    split($(NF - 1), g, /[x+]/); split($NF, a, /\+/); print a[2] + int(g[1] / 2), a[3] + int(g[2] / 2) }' \
    | head -n 1 || true)
[ -n "$tray_icon" ] || fail "no tray icon in the panel"
read -r tx ty <<<"$tray_icon"
sleep 0.4
xdotool mousemove "$tx" "$ty" click 1
wait_window "Grabwire capture" >/dev/null
xdotool key Escape
wait_gone "Grabwire capture"
echo "ok: a click on the tray icon starts a capture"

# A right click on the tray icon opens the menu at the pointer; a click elsewhere hides it.
menu_window() { window_of_width 340; }
sleep 0.4
xdotool mousemove "$tx" "$ty" click 3
menu=""
for _ in $(seq 100); do menu=$(menu_window); [ -n "$menu" ] && break; sleep 0.1; done
[ -n "$menu" ] || fail "the menu did not open"
xdotool mousemove 640 700 click 1
for _ in $(seq 100); do [ -z "$(menu_window)" ] && break; sleep 0.1; done
[ -z "$(menu_window)" ] || fail "the menu stayed after a click elsewhere"
echo "ok: a right click on the tray icon opens the menu, a click elsewhere hides it"

# Hotkey 3 (Alt+Win+A): the files the user picks in the file dialog are uploaded.
printf 'picked file\n' >"$root/picked.txt"
pick_file "$root/picked.txt"
for _ in $(seq 100); do [ "$(upload_count)" = 2 ] && break; sleep 0.1; done
[ "$(upload_count)" = 2 ] || fail "the picked file was not uploaded"
stub /_stub/uploads | grep -q 'picked.txt' || fail "the upload is not the picked file"
echo "ok: the files hotkey uploads the file picked in the dialog"

# The close box hides the zone; hotkey 4 (Alt+Win+X) brings it back.
sleep 0.4
xdotool mousemove $((zx + 47)) $((zy + 6)) click 1
wait_zone_hidden
xdotool key alt+super+x
wait_zone_shown
xdotool key alt+super+x
wait_zone_hidden
echo "ok: the close box hides the zone and the zone hotkey toggles it"

kill -TERM "$running"
wait "$running" || fail "the program ended with $?"
grep -q 'ShowDropBox="False"' "$settings" || fail "the hidden zone was not stored"
grep -q "PosXDropBox=\"$zx\" PosYDropBox=\"$zy\"" "$settings" \
    || fail "the zone's place was not stored: $(grep -o 'PosXDropBox="[^"]*" PosYDropBox="[^"]*"' "$settings")"
echo "ok: the zone's visibility and place are stored at the end"

# Without InstantUpload a capture opens the image edit window; its send key sends it.
sed -i -e 's/InstantUpload="True"/InstantUpload="False"/' -e 's/SilentMode="True"/SilentMode="False"/' \
    "$settings"
"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 3
close_start_settings
uploads_before=$(upload_count)
sleep 0.5
capture_to_edit_window
xdotool key ctrl+Return
wait_gone "Grabwire \(1\)"
for _ in $(seq 100); do [ "$(upload_count)" -gt "$uploads_before" ] && break; sleep 0.1; done
[ "$(upload_count)" -gt "$uploads_before" ] || fail "the edit window sent nothing"
stub /_stub/uploads | python3 -c '
import json, sys
form = json.load(sys.stdin)[-1]
names = {f["name"]: f.get("value") for f in form["fields"]}
sys.exit(0 if (names.get("orig_file") or "").startswith("clip.") else 1)' \
    || fail "the edit window did not send the picture"
echo "ok: a capture opens the image edit window, whose send key uploads it"

# The upload's links window shows the link; Esc closes it.
links_window=$(wait_window Links)
xdotool windowactivate --sync "$links_window" 2>/dev/null || true
xdotool key Escape
wait_gone Links
echo "ok: the links window follows the upload and closes with Esc"

# Esc right after opening closes the window without a question and sends nothing.
uploads_before=$(upload_count)
capture_to_edit_window
xdotool key Escape
wait_gone "Grabwire \(1\)"
sleep 0.5
[ "$(upload_count)" = "$uploads_before" ] || fail "Esc sent the picture"
echo "ok: Esc closes a fresh edit window without sending"
# Without InstantUpload the picked files open the files window; its send key sends them.
uploads_before=$(upload_count)
pick_file "$root/picked.txt"
files_window=$(wait_window "Grabwire \(1\)")
sleep 0.5
xdotool windowactivate --sync "$files_window" 2>/dev/null || true
xdotool key ctrl+Return
wait_gone "Grabwire \(1\)"
for _ in $(seq 100); do [ "$(upload_count)" -gt "$uploads_before" ] && break; sleep 0.1; done
[ "$(upload_count)" -gt "$uploads_before" ] || fail "the files window sent nothing"
echo "ok: picked files open the files window, whose send key uploads them"
kill -TERM "$running"
wait "$running" || fail "the program ended with $?"

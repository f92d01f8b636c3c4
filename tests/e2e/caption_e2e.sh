#!/usr/bin/env bash
# The caption a capture gets is the title of the window the user worked in last, never one of the
# program's own (Xvfb with openbox, the program, the service stand-in): with the files window in
# front of another program's window, a region capture sent from the edit window carries the other
# program's title.
# Usage: caption_e2e.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
program_session_start

desktop_window_manager

# Another program's window, then the files window in front of it (Send To with a file).
xmessage -title "Another program" "Some work" >/dev/null 2>&1 &
pids+=($!)
wait_window "Another program" >/dev/null
printf 'a file\n' >"$root/picked.txt"
"$program" "$root/picked.txt" &
running=$!
pids+=("$running")
files_window=$(wait_window "Grabwire \(1\)")
close_start_settings
xdotool windowactivate --sync "$files_window" 2>/dev/null || true
[ "$(xdotool getactivewindow)" = "$files_window" ] || fail "the files window is not the active one"

# Hotkey 1, a region chosen with Enter: the edit window; its send key sends the picture.
sleep 0.5
xdotool key super+a
wait_window "Grabwire capture" >/dev/null
xdotool mousemove 600 500 mousedown 1 mousemove 700 560 mousemove 840 620 mouseup 1 key Return
wait_gone "Grabwire capture"
edit_window=$(wait_window "Grabwire \(2\)")
sleep 0.5
xdotool windowactivate --sync "$edit_window" 2>/dev/null || true
xdotool key ctrl+Return
for _ in $(seq 100); do [ "$(upload_count)" = 1 ] && break; sleep 0.1; done
[ "$(upload_count)" = 1 ] || fail "the edit window sent nothing"
title=$(stub /_stub/uploads | python3 -c '
import json, sys
form = json.load(sys.stdin)[-1]
print({f["name"]: f.get("value") for f in form["fields"]}.get("title") or "")')
[ "$title" = "Another program" ] || fail "the picture's caption is \"$title\", not \"Another program\""
echo "ok: the caption is the other program's title, not one of our windows'"

kill -TERM "$running"
wait "$running" || fail "the program ended with $?"

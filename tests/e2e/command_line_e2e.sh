#!/usr/bin/env bash
# The command line on an X11 desktop (Xvfb with openbox, the program, the service stand-in):
#   - "grabwire --region --upload --print-link" over a known background, the region dragged and
#     taken with Enter as the user does: the link is printed, the clipboard holds it and the
#     stand-in received exactly the selected pixels;
#   - "grabwire --window --print-link": the window clicked next is uploaded, its link printed;
#   - with no instance running, "grabwire --region --print-link" starts one, and Esc in the
#     overlay ends the command with a non-zero status and the reason on its error output;
#   - usage errors end with status 2 and hand nothing on.
# Usage: command_line_e2e.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
program_session_start 1024x768
desktop_window_manager

# The background: every pixel told apart by its place (raw RGB), on the root window.
python3 - "$root/fine.rgb" <<'PY'
import sys
out = bytearray()
for y in range(768):
    for x in range(1024):
        out += bytes((x % 256, y % 256, ((x // 256) * 3 + y // 256) * 20))
open(sys.argv[1], "wb").write(out)
PY
convert -size 1024x768 -depth 8 "rgb:$root/fine.rgb" "$root/fine.png"
# (display sets the root window's picture and ends with 1 even then: the check below decides.)
display -window root "$root/fine.png" || true
import -window root -depth 8 "rgb:$root/shown.rgb"
cmp -s "$root/shown.rgb" "$root/fine.rgb" || fail "the background is not shown as it was drawn"

# wait_ended PID: waits (up to 30 s) until the command has ended.
wait_ended() {
    for _ in $(seq 300); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    fail "the command (line ${BASH_LINENO[0]}) never ended: $(cat "$root/errors")"
}
# instance_pid: the process that wrote the program's log (its lines carry it).
instance_pid() { cat $log_glob | grep -a -F "$1" | tail -n 1 | sed -E 's/^[^[]*\[([0-9]+)\].*/\1/'; }

# Usage errors: status 2, a message, nothing written for an instance.
for args in "--upload" "--region --bogus" "--files" "--region --edit --print-link" \
    "--clipboard --copy" "--region $root/fine.png"; do
    status=0
    # shellcheck disable=SC2086
    "$program" $args >"$root/out" 2>"$root/errors" || status=$?
    [ "$status" = 2 ] || fail "\"$args\" ended with $status, not 2"
    grep -q '^grabwire: ' "$root/errors" || fail "\"$args\" gave no message"
    [ ! -s "$root/out" ] || fail "\"$args\" printed something"
done
[ ! -e "$XDG_CONFIG_HOME/Grabwire/Temp/SendtTo.txt" ] || fail "a usage error handed something on"
"$program" --help | grep -q -- '--print-link' || fail "--help does not list --print-link"
echo "ok: usage errors end with 2 and hand nothing on"

# 1. The running program; the start's settings window closed as a user does. A first run writes
# the settings, where the user then picks PNG for uploads (the comparison is exact) and copies
# links silently (a links window would take the focus the window pick below depends on).
"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 1
close_start_settings
kill -TERM "$running"
wait "$running" || fail "the first run ended with $?"
grep -q 'ImageFormat="0"' "$settings" || fail "no upload format in the settings"
grep -q 'SilentMode="False"' "$settings" || fail "no silent mode in the settings"
sed -i 's/ImageFormat="0"/ImageFormat="1"/; s/SilentMode="False"/SilentMode="True"/' "$settings"
"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 2
close_start_settings
zone=$(wait_zone)
wait_zone_shown

"$program" --region --upload --print-link >"$root/link" 2>"$root/errors" &
command=$!
pids+=("$command")
wait_window "Grabwire capture" >/dev/null
# 300 x 200 at 37,23, dragged and taken with Enter (the overlay's plain accept).
xdotool mousemove 37 23 mousedown 1 mousemove 200 120 mousemove 337 223 mouseup 1 key Return
wait_ended "$command"
status=0
wait "$command" || status=$?
[ "$status" = 0 ] || fail "the command ended with $status: $(cat "$root/errors")"
link=$(cat "$root/link")
case "$link" in "http://$GRABWIRE_SERVICE_HOST/f/"*) ;; *) fail "no link printed: \"$link\"" ;; esac
[ "$(wc -l <"$root/link")" = 1 ] || fail "more than the link was printed: $(cat "$root/link")"
code="${link##*/}"
curl -sf -o "$root/upload.bin" "http://$GRABWIRE_SERVICE_HOST/f/$code" || fail "cannot fetch $link"
[ "$(identify -format '%wx%h' "$root/upload.bin")" = 300x200 ] \
    || fail "the upload is $(identify -format '%wx%h' "$root/upload.bin"), not 300x200"
convert "$root/upload.bin" -depth 8 "rgb:$root/upload.rgb" || fail "the upload is no picture"
python3 - "$root/fine.rgb" "$root/expected.rgb" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(b"".join(
    data[(y * 1024 + 37) * 3:(y * 1024 + 37 + 300) * 3] for y in range(23, 23 + 200)))
PY
cmp -s "$root/upload.rgb" "$root/expected.rgb" || fail "the upload's pixels differ from the screen's"
[ "$(upload_count)" = 1 ] || fail "$(upload_count) uploads, expected one"
for _ in $(seq 50); do
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$link" ] && break
    sleep 0.1
done
[ "$(xclip -o -selection clipboard)" = "$link" ] \
    || fail "the clipboard holds \"$(xclip -o -selection clipboard)\", not $link"
kill -0 "$running" || fail "the program ended"
echo "ok: --region --upload --print-link printed $link, the clipboard holds it, the pixels are the screen's"

# The window verb: the window clicked next is uploaded and its link printed.
# The pick takes the active window at the click's release, which the window manager may set
# only after the release reaches us: the window is made the active one before the click.
xmessage -geometry +500+400 -title "Another program" "Some work" >/dev/null 2>&1 &
pids+=($!)
picked=$(wait_window "Another program")
"$program" --window --print-link >"$root/link" 2>"$root/errors" &
command=$!
pids+=("$command")
wait_log_count "Click the window you want to capture." 1
xdotool windowactivate "$picked" 2>/dev/null || true
for _ in $(seq 100); do
    [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$picked" ] && break
    sleep 0.1
done
[ "$(xdotool getactivewindow)" = "$picked" ] || fail "the window to pick never became active"
# Inside the window (its frame's title bar would start a move instead).
xdotool mousemove 560 470 click 1
wait_ended "$command"
status=0
wait "$command" || status=$?
[ "$status" = 0 ] || fail "the window command ended with $status: $(cat "$root/errors")"
window_link=$(cat "$root/link")
case "$window_link" in "http://$GRABWIRE_SERVICE_HOST/f/"*) ;; *) fail "no link printed: \"$window_link\"" ;; esac
[ "$window_link" != "$link" ] || fail "the window command printed the region's link"
curl -sf -o "$root/window.bin" "http://$GRABWIRE_SERVICE_HOST/f/${window_link##*/}" \
    || fail "cannot fetch $window_link"
identify "$root/window.bin" >/dev/null || fail "the window's upload is no picture"
[ "$(upload_count)" = 2 ] || fail "$(upload_count) uploads, expected two"
echo "ok: --window --print-link printed $window_link for the clicked window"

# 2. No instance: the command starts one; Esc in its overlay cancels the command.
kill -TERM "$running"
wait "$running" || fail "the program ended with $? after SIGTERM"
started_before=$(log_count "Event loop running")
"$program" --region --print-link >"$root/link" 2>"$root/errors" &
command=$!
pids+=("$command")
wait_log_count "Event loop running" $((started_before + 1))
pids+=("$(instance_pid "Event loop running")")
wait_window "Grabwire capture" >/dev/null
xdotool key Escape
wait_gone "Grabwire capture"
wait_ended "$command"
status=0
wait "$command" || status=$?
[ "$status" = 3 ] || fail "the cancelled command ended with $status, not 3"
grep -q "cancelled" "$root/errors" || fail "no reason on the error output: $(cat "$root/errors")"
[ ! -s "$root/link" ] || fail "a link was printed: $(cat "$root/link")"
[ "$(upload_count)" = 2 ] || fail "the cancelled capture uploaded something"
echo "ok: the command started the program; Esc ended it with 3: $(cat "$root/errors")"
echo "PASS"

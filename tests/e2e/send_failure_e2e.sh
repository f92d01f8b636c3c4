#!/usr/bin/env bash
# A failed upload loses nothing (Xvfb with openbox, the program, the service stand-in): the user
# sends a file from the files window while the service is down; the window comes back with the
# file, and once the service is up again the same window sends it. The links window that follows
# moves by its title bar and by its background.
# Usage: send_failure_e2e.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
stub_start="$here/../../tools/service-stub/start.sh"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
program_session_start

# The send key (Ctrl+Enter) in the window.
send_from() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    xdotool key ctrl+Return
}

desktop_window_manager

# Send To with a file: the files window opens with it.
printf 'the prepared file\n' >"$root/prepared.txt"
"$program" "$root/prepared.txt" &
running=$!
pids+=("$running")
window=$(wait_window "Grabwire \(1\)")
close_start_settings
sleep 0.5

# The service goes down; the user sends.
port="${GRABWIRE_SERVICE_HOST##*:}"
kill "$GRABWIRE_STUB_PID"
# Not our child: it is gone once its address refuses connections.
for _ in $(seq 100); do
    stub /_stub/uploads >/dev/null 2>&1 || break
    sleep 0.1
done
! stub /_stub/uploads >/dev/null 2>&1 || fail "the service stand-in does not stop"
send_from "$window"
wait_log_count " TWebOperation.UploadFile : " 1
echo "ok: the upload failed with the service down (its reason is in the log)"

# The same window is back.
back=$(wait_window "Grabwire \(1\)")
[ "$back" = "$window" ] || fail "another window came: $back, not $window"
xwininfo -id "$window" | grep -q IsViewable || fail "the window is not shown"
echo "ok: the files window is back after the failed upload"

# The service is up again on the same address: a second send from the window uploads the file.
eval "$(bash "$stub_start" --exit-with $$ --port "$port")"
pids+=("$GRABWIRE_STUB_PID")
sleep 0.3
send_from "$window"
wait_gone "Grabwire \(1\)"
for _ in $(seq 100); do
    stub /_stub/uploads | grep -q 'prepared.txt' && break
    sleep 0.1
done
stub /_stub/uploads | grep -q 'prepared.txt' || fail "the prepared file was not uploaded"
links=$(wait_window Links)
echo "ok: a second send after the service is back uploads the same file and closes the window"

# The links window moves when the user drags its title bar or its background.
links_position() {
    local info
    info=$(xwininfo -id "$links")
    echo "$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")" \
        "$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")"
}
drag_links_at() { # X Y inside the window, dragged by 60 and 40 pixels
    local lx ly nx ny
    read -r lx ly <<<"$(links_position)"
    xdotool mousemove $((lx + $1)) $((ly + $2)) mousedown 1 sleep 0.3 \
        mousemove $((lx + $1 + 30)) $((ly + $2 + 20)) sleep 0.2 \
        mousemove $((lx + $1 + 60)) $((ly + $2 + 40)) sleep 0.2 mouseup 1
    for _ in $(seq 50); do
        read -r nx ny <<<"$(links_position)"
        [ "$nx,$ny" != "$lx,$ly" ] && return 0
        sleep 0.1
    done
    fail "a drag at $1,$2 did not move the links window from $lx,$ly"
}
sleep 0.5
drag_links_at 40 20   # the title bar, left of the logo
drag_links_at 540 72  # the background right of the link-type buttons
echo "ok: the links window moves by its title bar and by its background"

kill -TERM "$running"
wait "$running" || fail "the program ended with $?"

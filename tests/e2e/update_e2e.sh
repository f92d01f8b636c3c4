#!/usr/bin/env bash
# The update window on a desktop (Xvfb with openbox, the program, the service stand-in offering a
# newer version, a stand-in "xdg-open" first on the PATH that records what it is handed): the
# daily check at start opens the window; its button downloads the file into Temp/ under the
# address's file name, hands exactly that path to the desktop's opener, leaves it not executable,
# and the program ends. A file of the wrong size is neither opened nor kept and the program keeps
# running; closing the window during a throttled download cancels it and the program keeps
# running. With GRABWIRE_SHOTS set to a folder, screenshots of the window are left there.
# Usage: update_e2e.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
program_session_start
desktop_window_manager

size=262144
stub "/_stub/set?update_version=9.0.0.0&update_size=$size" >/dev/null
temp="$XDG_CONFIG_HOME/Grabwire/Temp"
file="$temp/GrabwireSetup.sh"
opened="$root/opened"

# The desktop's opener: it records its arguments (count first), written whole by a rename.
mkdir -p "$root/bin"
cat >"$root/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$#" "\$@" > "$opened.part"
mv "$opened.part" "$opened"
OPENER
chmod +x "$root/bin/xdg-open"
export PATH="$root/bin:$PATH"

shot() { if [ -n "${GRABWIRE_SHOTS:-}" ]; then import -window root "$GRABWIRE_SHOTS/$1.png"; fi; }
running() { kill -0 "$program_pid" 2>/dev/null; }

# start_program: a first start (no settings yet), whose daily check finds the new version. The
# settings window that a start without an account opens is closed; the update window's id is
# left in $update.
start_program() {
    rm -rf "$XDG_CONFIG_HOME/Grabwire/Grabwire.cfg"
    "$program" &
    program_pid=$!
    pids+=("$program_pid")
    # Both windows are up before the settings window gets its Esc, and the Esc goes only to the
    # settings window while it is the active one: the update window must not get it.
    update=$(wait_window "Grabwire update")
    local settings
    settings=$(wait_window_of_width 550 "settings window")
    # The daily check's window came unasked: it leaves the keyboard where it was.
    sleep 0.5
    [ "$(xdotool getactivewindow 2>/dev/null)" != "$update" ] \
        || fail "the update window took the keyboard from the settings window"
    for _ in $(seq 50); do
        [ -z "$(window_of_width 550)" ] && break
        xdotool windowactivate --sync "$settings" 2>/dev/null || true
        if [ "$(xdotool getactivewindow 2>/dev/null)" = "$settings" ]; then
            xdotool key --clearmodifiers Escape
        fi
        sleep 0.2
    done
    [ -z "$(window_of_width 550)" ] || fail "the settings window did not close on Esc"
    wait_window "Grabwire update" >/dev/null
}
# press_update: the update button, which has the focus, pressed with the keyboard.
press_update() {
    xdotool windowactivate --sync "$update" 2>/dev/null || true
    xdotool key --clearmodifiers space
    wait_log_count "TUpdateForm.Update: downloading" "$1"
}
stop_program() {
    kill -TERM "$program_pid"
    wait "$program_pid" || true
}

# 1. The whole file is handed to the opener and the program ends.
start_program
shot update-offered
press_update 1
for _ in $(seq 300); do running || break; sleep 0.1; done
running && fail "the program did not end after handing the file on"
wait "$program_pid" || fail "the program ended with status $?"
# The opener runs apart from the program: its record may come a moment after the end.
for _ in $(seq 100); do [ -f "$opened" ] && break; sleep 0.1; done
[ -f "$opened" ] || fail "nothing was handed to the desktop's opener"
[ "$(cat "$opened")" = "$(printf '1\n%s' "$file")" ] \
    || fail "the opener got \"$(cat "$opened")\", not the one path $file"
[ "$(stat -c %s "$file")" = "$size" ] || fail "the file has $(stat -c %s "$file") bytes"
[ "$(stat -c %a "$file")" = 600 ] || fail "the file's mode is $(stat -c %a "$file"), not 600"
[ "$(log_count "handed to xdg-open")" -ge 1 ] || fail "the handing on is not logged"
echo "ok: the download went whole to Temp/, not executable, to the opener, and the program ended"

# 2. A file of the wrong size: nothing opened, nothing kept, the window says so, the program runs.
rm -f "$file" "$opened"
stub "/_stub/fault?kind=wrongsize&path=/download/" >/dev/null
start_program
press_update 2
wait_log_count "TUpdateForm: the download ended with -1" 1
running || fail "the program ended after a failed download"
wait_window "Grabwire update" >/dev/null
[ ! -e "$file" ] || fail "a file of the wrong size was kept"
[ ! -e "$opened" ] || fail "a file of the wrong size was handed to the opener"
shot update-failed
stop_program
echo "ok: a file of the wrong size is neither opened nor kept, and the program keeps running"

# 3. The window closed (Esc) while a throttled download runs: cancelled, the program runs on.
stub "/_stub/reset" >/dev/null
stub "/_stub/set?update_version=9.0.0.0&update_size=$size" >/dev/null
stub "/_stub/fault?kind=slow&rate=20000&path=/download/" >/dev/null
start_program
press_update 3
download_seen() {
    stub "/_stub/requests" | python3 -c '
import json, sys
print(any(r.get("target", "").startswith("/download/") for r in json.load(sys.stdin)))'
}
for _ in $(seq 100); do [ "$(download_seen)" = True ] && break; sleep 0.1; done
[ "$(download_seen)" = True ] || fail "the download never reached the service"
shot update-downloading
xdotool windowactivate --sync "$update" 2>/dev/null || true
xdotool key --clearmodifiers Escape
wait_gone "Grabwire update"
outcome=$(stub "/_stub/requests?wait=10" | python3 -c '
import json, sys
print([r for r in json.load(sys.stdin) if r.get("target", "").startswith("/download/")][-1]["outcome"])')
[ "$outcome" = client-closed ] || fail "the download was not cancelled (outcome: $outcome)"
wait_log_count "TUpdateForm: the download is cancelled" 1
running || fail "the program ended after the window was closed"
[ ! -e "$file" ] || fail "a cancelled download left a file"
[ ! -e "$opened" ] || fail "a cancelled download was handed to the opener"
stop_program
echo "ok: closing the window cancels the download, and the program keeps running"
echo "update_e2e: passed"

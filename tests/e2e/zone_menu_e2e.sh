#!/usr/bin/env bash
# The drop zone and the menu on a real desktop: its own Xvfb with openbox, the service stand-in,
# xdotool as the user. A double click whose first press is held a while starts a capture; the
# capture's hide of the zone leaves the user's own choice (hotkey 4) alone; a press in the menu's
# top band only resizes it, also on the version label; hotkeys that another program holds are
# told in one message.
# Usage: zone_menu_e2e.sh <path to grabwire> <path to hotkey_driver>
set -euo pipefail
program="$1"
hotkey_driver="$2"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
program_session_start

# What the log says of the zone: the user's toggles and the zone's own showing and hiding.
toggles() { log_count "ToggleDropZone: ShowDropBox="; }
shown_count() { log_count "the drop zone is shown"; }
# Hotkey 4 (Alt+Win+X), waited for until the program has taken it.
toggle_zone() {
    local before
    before=$(toggles)
    xdotool key alt+super+x
    wait_log_count "ToggleDropZone: ShowDropBox=" $((before + 1))
}
# A window's geometry as "x y width height".
geometry() {
    local info
    info=$(xwininfo -id "$1")
    echo "$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")" \
        "$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")" \
        "$(awk '/Width:/ {print $NF}' <<<"$info")" "$(awk '/Height:/ {print $NF}' <<<"$info")"
}
menu_window() { window_of_width 340; }
wait_menu() { wait_window_of_width 340 "menu"; }
update_checks() { log_count "TCheckUpdateOperation.DoExecute"; }

desktop_window_manager

"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 1
close_start_settings
zone=$(wait_zone)
wait_zone_shown
xdotool windowmove "$zone" 300 300
for _ in $(seq 50); do
    read -r zx zy _ _ <<<"$(geometry "$zone")"
    [ "$zx,$zy" = "300,300" ] && break
    sleep 0.1
done
[ "$zx,$zy" = "300,300" ] || fail "the zone did not go to 300,300 but to $zx,$zy"

# A double click whose first press is held 120 ms, with 160 ms between the release and the
# second press, starts a capture: the gap is timed from the release.
sleep 0.4
xdotool mousemove $((zx + 20)) $((zy + 30)) mousedown 1 sleep 0.12 mouseup 1 sleep 0.16 click 1
wait_window "Grabwire capture" >/dev/null
xdotool key Escape
wait_gone "Grabwire capture"
echo "ok: a double click with a held first press starts a capture"

# A zone the user hid stays hidden through a capture; hotkey 4 after it shows it again (the
# user's choice was still "hidden").
wait_zone_shown
toggle_zone
wait_zone_hidden
shown=$(shown_count)
xdotool key super+a
wait_window "Grabwire capture" >/dev/null
xdotool key Escape
wait_gone "Grabwire capture"
toggle_zone
wait_zone_shown
[ "$(shown_count)" = $((shown + 1)) ] || fail "the hidden zone was shown by the capture"
echo "ok: a hidden zone stays hidden through a capture"

# Hotkey 4 pressed with the capture under way (right behind Win+A, before the capture's window
# takes the keyboard) changes the user's choice, but the zone stays out of the capture; once Esc
# ends it the zone is as the user chose last. Both ways: hidden -> shown, shown -> hidden.
for start in hidden shown; do
    if [ "$start" = hidden ]; then
        toggle_zone
        wait_zone_hidden
        expect=True
    else
        expect=False
    fi
    before=$(toggles)
    shown=$(shown_count)
    # Once the capture's window holds the keyboard the hotkey cannot reach the program, so on a
    # slow machine it may come too late: then the capture is left and tried again.
    landed=""
    for _ in 1 2 3 4 5; do
        xdotool key super+a alt+super+x
        wait_window "Grabwire capture" >/dev/null
        for _ in $(seq 20); do
            [ "$(toggles)" -gt "$before" ] && landed=yes && break
            sleep 0.1
        done
        [ -n "$landed" ] && break
        xdotool key Escape
        wait_gone "Grabwire capture"
        [ "$start" = hidden ] || wait_zone_shown
        shown=$(shown_count)
    done
    [ -n "$landed" ] || fail "hotkey 4 never reached the program during a capture"
    grep -a "ToggleDropZone: ShowDropBox=" $log_glob | tail -n 1 | grep -q "ShowDropBox=$expect" \
        || fail "hotkey 4 during the capture did not change the user's choice to $expect"
    zone_viewable && fail "the zone shows over the capture"
    xdotool key Escape
    wait_gone "Grabwire capture"
    if [ "$expect" = True ]; then
        wait_zone_shown
        [ "$(shown_count)" = $((shown + 1)) ] || fail "the zone was shown during the capture"
    else
        # The next toggle shows the zone: the choice was "hidden", and nothing showed it since.
        toggle_zone
        wait_zone_shown
        [ "$(shown_count)" = $((shown + 1)) ] || fail "the zone came back after the capture"
    fi
    echo "ok: hotkey 4 during a capture ($start before) is the user's choice after it"
done

# The menu from the zone; a press on the version label inside the top band and a drag upwards
# resize the menu only.
wait_zone_shown
read -r zx zy _ _ <<<"$(geometry "$zone")"
sleep 0.4
xdotool mousemove $((zx + 20)) $((zy + 30)) click 3
menu=$(wait_menu)
sleep 0.3
read -r mx my mw mh <<<"$(geometry "$menu")"
checks=$(update_checks)
# The version label begins right of the 110 wide logo; the band is the top 20 pixels.
xdotool mousemove $((mx + 135)) $((my + 14)) mousedown 1 mousemove $((mx + 135)) $((my + 4)) \
    mousemove $((mx + 135)) $((my - 26)) mousemove $((mx + 135)) $((my - 46)) mouseup 1
for _ in $(seq 50); do
    read -r nx ny nw nh <<<"$(geometry "$menu")"
    [ "$nh" = $((mh + 60)) ] && break
    sleep 0.1
done
[ "$nx,$ny,$nw,$nh" = "$mx,$((my - 60)),$mw,$((mh + 60))" ] \
    || fail "the band's drag made the menu $nx,$ny ${nw}x$nh from $mx,$my ${mw}x$mh"
[ -n "$(menu_window)" ] || fail "the menu closed after the band's drag"
echo "ok: a press on the version label in the top band and a drag resize the menu"

# A later drag in the (empty) history list neither resizes nor moves the menu; a click on the
# version label below the band checks for updates, the only check since the band's press.
xdotool mousemove $((nx + 170)) $((ny + nh - 100)) mousedown 1 \
    mousemove $((nx + 170)) $((ny + nh - 130)) mousemove $((nx + 170)) $((ny + nh - 160)) mouseup 1
xdotool mousemove $((nx + 135)) $((ny + 26)) click 1
wait_log_count "TCheckUpdateOperation.DoExecute" $((checks + 1))
[ "$(update_checks)" = $((checks + 1)) ] || fail "the band's press also checked for updates"
[ "$(geometry "$menu")" = "$nx $ny $nw $nh" ] \
    || fail "a drag inside the menu changed it to $(geometry "$menu")"
echo "ok: the band's press checks nothing, a later drag leaves the menu, the label's click checks"

kill -TERM "$running"
wait "$running" || fail "the program ended with $?"
grep -q 'ShowDropBox="True"' "$settings" || fail "the user's last choice (shown) was not stored"
echo "ok: the user's last choice is stored"

# Another program holds the region and clipboard hotkeys: one message names both, and once it
# is closed no other is left; the zone's hotkey works.
mkfifo "$root/driver.in"
"$hotkey_driver" <"$root/driver.in" >"$root/driver.out" 2>&1 &
pids+=($!)
exec {driver_in}>"$root/driver.in"
echo "register 1 2113" >&"$driver_in"
echo "register 2 3137" >&"$driver_in"
for _ in $(seq 100); do
    [ "$(grep -c '^registered' "$root/driver.out" 2>/dev/null || true)" = 2 ] && break
    sleep 0.1
done
[ "$(grep -c '^registered' "$root/driver.out")" = 2 ] || fail "the driver did not take both hotkeys"
"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 2
# This start opens the settings window: the message waits for it to close rather than sit over
# it and take its keys.
wait_window_of_width 550 "settings window" >/dev/null
[ -z "$(window_of_width 400)" ] || fail "the message about hotkeys came over the settings window"
close_start_settings
wait_log_count "hotkeys in use: " 1
grep -a "hotkeys in use: " $log_glob | grep -q "Win + A; Shift + Win + A" \
    || fail "the message does not name both hotkeys: $(grep -a 'hotkeys in use' $log_glob)"
message=$(wait_window_of_width 400 "message about the hotkeys in use")
xdotool windowactivate --sync "$message" 2>/dev/null || true
xdotool key Return
for _ in $(seq 100); do
    left=$(window_of_width 400)
    [ -z "$left" ] && break
    sleep 0.1
done
[ -z "$left" ] || fail "another message about hotkeys is left after the first"
toggle_zone
echo "ok: one message names every hotkey in use, and the others work"
kill -TERM "$running"
wait "$running" || fail "the program ended with $?"

# With a signed-in account no settings window opens: the message comes at the start itself.
sed -i 's/<GrabwireUser Active="False"/<GrabwireUser Active="True"/' "$settings"
grep -q '<GrabwireUser Active="True"' "$settings" || fail "the account could not be marked active"
"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 3
message=$(wait_window_of_width 400 "message about the hotkeys in use at a start with an account")
[ -z "$(window_of_width 550)" ] || fail "a settings window opened at a start with an account"
xdotool windowactivate --sync "$message" 2>/dev/null || true
xdotool key Return
for _ in $(seq 100); do
    [ -z "$(window_of_width 400)" ] && break
    sleep 0.1
done
[ -z "$(window_of_width 400)" ] || fail "the message about hotkeys did not close on Return"
toggle_zone
echo "ok: at a start with an account the message about hotkeys in use comes at once"
kill -TERM "$running"
wait "$running" || fail "the program ended with $?"

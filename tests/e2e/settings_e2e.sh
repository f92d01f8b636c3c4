#!/usr/bin/env bash
# The settings window on a real desktop (its own Xvfb with openbox, the service stand-in), used
# as a user does with xdotool: it opens from the menu's gear; a combination typed into hotkey
# box 1 starts captures and the old one no longer does; a letter alone stores nothing; a user FTP
# server is added and checked with the right and a wrong password; the account signs in, is
# refused and signs out; the language changes while the menu is open; auto-start goes on and
# off; the proxy page is stored without its password in clear.
# Usage: settings_e2e.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
program_session_start

# Places in the settings window (550 x 590, the title bar 45 high, the tab row under it), from
# its top-left corner.
tab_row=(30 55)
hotkey_box_1=(142 107)
server_add=(82 149)
server_name=(411 96)
server_password=(411 289)
server_check=(489 317)
profile_user=(199 117)
profile_sign_out=(45 207)
first_check_box=(19 86) # auto-start on the general page, "use proxy" on the proxy page
language_list=(325 307)
storage_time_list=(325 335)
close_button=(536 14)

# A window's top-left corner and size as "x y width height".
geometry() {
    local info
    info=$(xwininfo -id "$1")
    echo "$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")" \
        "$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")" \
        "$(awk '/Width:/ {print $NF}' <<<"$info")" "$(awk '/Height:/ {print $NF}' <<<"$info")"
}
# cfg PATH ATTRIBUTE: a value of the settings file (ElementTree path from the root), empty when
# the element or the attribute is missing.
cfg() {
    python3 - "$settings" "$1" "$2" <<'EOF'
import sys
import xml.etree.ElementTree as ET
try:
    node = ET.parse(sys.argv[1]).getroot().find(sys.argv[2])
except (OSError, ET.ParseError):
    node = None
print("" if node is None else node.get(sys.argv[3], ""))
EOF
}
expect_cfg() {
    local value
    value=$(cfg "$1" "$2")
    [ "$value" = "$3" ] || fail "$1 $2 is \"$value\" in the settings file, not \"$3\""
}
# wait_cfg PATH ATTRIBUTE VALUE: waits (up to 10 s) for a save that gives the value.
wait_cfg() {
    for _ in $(seq 100); do
        [ "$(cfg "$1" "$2")" = "$3" ] && return 0
        sleep 0.1
    done
    expect_cfg "$@"
}

# The settings window: its id in $settings_id, its corner in $sx $sy.
settings_opened() {
    settings_id=$(wait_window_of_width 550 "settings window")
    read -r sx sy _ _ <<<"$(geometry "$settings_id")"
}
# click_at X Y [BUTTON]: a click at that place of the settings window.
click_at() {
    xdotool mousemove $((sx + $1)) $((sy + $2)) click "${3:-1}"
}
# show_page N: the page of that number (0 profile, 1 settings, 2 hotkeys, 3 proxy, 4 servers),
# by the mouse wheel over the tab row, which goes from tab to tab and needs no focus.
show_page() {
    xdotool mousemove $((sx + tab_row[0])) $((sy + tab_row[1])) click --repeat 5 --delay 30 4
    if [ "$1" -gt 0 ]; then
        xdotool click --repeat "$1" --delay 30 5
    fi
}
# type_into X Y TEXT: a click into a text box, all of it selected and replaced by TEXT.
type_into() {
    click_at "$1" "$2"
    xdotool key ctrl+a
    xdotool type --delay 15 "$3"
}
# The close button at the top right closes the settings window; the settings file is written
# by then. (Esc closes it too, as at the start, but not while a text box has the focus.)
close_settings() {
    click_at "${close_button[@]}"
    for _ in $(seq 100); do
        [ -z "$(window_of_width 550)" ] && return 0
        sleep 0.1
    done
    fail "the settings window did not close"
}

# The menu window: from a right click on the drop zone.
wait_menu() { wait_window_of_width 340 "menu"; }
open_menu() {
    local zx zy
    read -r zx zy _ _ <<<"$(geometry "$zone")"
    sleep 0.4
    xdotool mousemove $((zx + 27)) $((zy + 27)) click 3
    menu=$(wait_menu)
}
# The settings window from the gear at the top right of the menu.
open_settings_from_menu() {
    local mx my mw
    open_menu
    read -r mx my mw _ <<<"$(geometry "$menu")"
    xdotool mousemove $((mx + mw - 25)) $((my + 20)) click 1
    settings_opened
}

# A message window over the settings window (about 400 wide) whose text the log holds as
# "Message: TEXT": waited for, then closed with Enter.
answer_message() {
    local message
    wait_log_count "Message: $1" "$2"
    message=$(wait_window_of_width '4[0-9][0-9]' "message \"$1\"")
    for _ in $(seq 50); do
        # Bounded: an activation that never comes would leave --sync waiting for ever.
        timeout 5 xdotool windowactivate --sync "$message" 2>/dev/null || true
        xdotool key Return
        for _ in $(seq 10); do
            [ -z "$(window_of_width '4[0-9][0-9]')" ] && return 0
            sleep 0.1
        done
    done
    fail "the message \"$1\" did not close on Enter"
}

# The drop zone's hotkey 4 (Alt+Win+X): what the log says of it.
toggles() { log_count "ToggleDropZone: ShowDropBox="; }
last_toggle() { grep -a "ToggleDropZone: ShowDropBox=" $log_glob | tail -n 1 || true; }
# press_until_toggled: hotkey 4, pressed again until the program has taken it (it may still be
# registering its hotkeys when the first press comes); the zone is shown afterwards.
press_until_toggled() {
    local before
    before=$(toggles)
    for _ in $(seq 10); do
        xdotool key alt+super+x
        for _ in $(seq 20); do
            [ "$(toggles)" -gt "$before" ] && break 2
            sleep 0.1
        done
    done
    [ "$(toggles)" -gt "$before" ] || fail "hotkey 4 never reached the program"
    while last_toggle | grep -q "ShowDropBox=False"; do
        before=$(toggles)
        xdotool key alt+super+x
        wait_log_count "ToggleDropZone: ShowDropBox=" $((before + 1))
    done
    wait_zone_shown
}
# A capture started by the keys $1, ended with Esc.
capture_with() {
    xdotool key "$1"
    wait_window "Grabwire capture" >/dev/null
    xdotool key Escape
    wait_gone "Grabwire capture"
    wait_zone_shown
}
log_lines() { cat $log_glob 2>/dev/null | wc -l; }

desktop_window_manager

"$program" &
running=$!
pids+=("$running")
wait_log_count "Event loop running" 1
close_start_settings
zone=$(wait_zone)
wait_zone_shown
[ -f "$settings" ] || fail "closing the start's settings window stored no settings"

# 1. The gear of the menu window opens the settings window.
open_settings_from_menu
[ -z "$(window_of_width 340)" ] || fail "the menu stayed open under the settings window"
[ "$(xdotool getwindowname "$settings_id")" = Settings ] \
    || fail "the settings window is called \"$(xdotool getwindowname "$settings_id")\""
echo "ok: the menu's gear opens the settings window"

# 2. Ctrl+Alt+J typed into box 1 is stored; once the box is left the tray's hotkeys are back
# (hotkey 4 works with the window still open).
show_page 2
click_at "${hotkey_box_1[@]}"
xdotool key ctrl+alt+j
press_until_toggled
close_settings
expect_cfg HotKeys Value1 $(((2 + 1) * 256 + 74))
# Outside the window the new combination starts a capture; the old one (Win+A) does not: it is
# pressed right before hotkey 4, and the first thing the log tells afterwards is the toggle,
# not the zone hidden for a capture.
capture_with ctrl+alt+j
from=$(log_lines)
before=$(toggles)
xdotool key super+a alt+super+x
wait_log_count "ToggleDropZone: ShowDropBox=" $((before + 1))
first=$(cat $log_glob | tail -n +$((from + 1)) \
    | grep -a -m 1 -E "drop zone is hidden|ToggleDropZone" || true)
case "$first" in
    *ToggleDropZone*) ;;
    *) fail "the old combination Win+A still started a capture: $first" ;;
esac
[ -z "$(xdotool search --onlyvisible --name '^Grabwire capture$' 2>/dev/null)" ] \
    || fail "a capture is running after the old combination"
press_until_toggled
echo "ok: a combination typed into hotkey box 1 starts captures, the old one no longer does"

# 3. The letter A alone in box 1 stores nothing: the window closes with box 1 still holding it,
# and both the settings file and the registered hotkey keep Ctrl+Alt+J.
open_settings_from_menu
show_page 2
click_at "${hotkey_box_1[@]}"
xdotool key a
close_settings
expect_cfg HotKeys Value1 $(((2 + 1) * 256 + 74))
capture_with ctrl+alt+j
echo "ok: the letter A alone in a hotkey box stores nothing"

# 4. A user FTP server: added, filled in and checked against the stand-in's FTP account; the
# success makes it the destination. A wrong password then fails the check and unchecks it.
open_settings_from_menu
show_page 4
click_at "${server_add[@]}"
type_into "${server_name[@]}" "Stand-in FTP"
# Past the protocol chooser, which stays on FTP.
xdotool key Tab Tab
xdotool type --delay 15 "$GRABWIRE_STUB_FTP"
xdotool key Tab ctrl+a
xdotool type --delay 15 "http://$GRABWIRE_SERVICE_HOST/ftp/ftpuser/pub"
xdotool key Tab
xdotool type --delay 15 "/pub"
xdotool key Tab Tab
xdotool type --delay 15 ftpuser
xdotool key Tab
xdotool type --delay 15 ftppass
click_at "${server_check[@]}"
answer_message "Connection successful." 1
close_settings
expect_cfg "Upload/UploadServers/Items/*[1]" Name "Stand-in FTP"
expect_cfg "Upload/UploadServers/Items/*[1]" URL "$GRABWIRE_STUB_FTP"
expect_cfg "Upload/UploadServers/Items/*[1]" Path "/pub"
expect_cfg "Upload/UploadServers/Items/*[1]" UserName ftpuser
expect_cfg "Upload/UploadServers/Items/*[1]" Checked True
expect_cfg LastSelected Server 1
grep -q ftppass "$settings" && fail "the server's password is in the settings file in clear"
echo "ok: a user FTP server added and checked becomes the destination"

open_settings_from_menu
show_page 4
type_into "${server_password[@]}" "not-the-password"
click_at "${server_check[@]}"
answer_message "Could not connect to the FTP server." 1
close_settings
expect_cfg "Upload/UploadServers/Items/*[1]" Checked False
echo "ok: a wrong FTP password fails the check and the server is no longer checked"

# 5. The account: the stand-in's user signs in (the folder query that follows a sign-in runs);
# the storage time is set to its first item.
folders=$(log_count "TGetFoldersOperation.DoExecute.sResponse")
open_settings_from_menu
type_into "${profile_user[@]}" tester
xdotool key Tab ctrl+a
xdotool type --delay 15 secret
xdotool key Return
wait_log_count "TCheckLoginOperation.DoExecute.sResponse" 1
grep -a -A 1 "TCheckLoginOperation.DoExecute.sResponse" $log_glob | grep -q "<folders>" \
    || fail "the sign-in was not answered with the account's folders"
wait_log_count "TGetFoldersOperation.DoExecute.sResponse" $((folders + 1))
show_page 1
xdotool mousemove $((sx + storage_time_list[0])) $((sy + storage_time_list[1])) \
    click --repeat 5 --delay 30 4
close_settings
expect_cfg GrabwireUser Active True
# The user name is kept as hexadecimal digits of its UTF-8 bytes.
expect_cfg GrabwireUser User "$(printf tester | od -An -tx1 | tr -d ' \n' | tr a-f A-F)"
expect_cfg LastSelected Expire 0
grep -q secret "$settings" && fail "the account's password is in the settings file in clear"
echo "ok: the stand-in's user signs in"

# The profile page shows the account with its sign-out link: signing out sets the storage time
# back to 3. A wrong password then is refused with message 551.
open_settings_from_menu
click_at "${profile_sign_out[@]}"
type_into "${profile_user[@]}" tester
xdotool key Tab ctrl+a
xdotool type --delay 15 wrong
xdotool key Return
answer_message "Wrong user name or password." 1
grep -a -A 1 "TCheckLoginOperation.DoExecute.sResponse" $log_glob | tail -n 1 \
    | grep -q "Wrong login or password" || fail "the service did not refuse the wrong password"
close_settings
expect_cfg GrabwireUser Active False
expect_cfg LastSelected Expire 3
echo "ok: signing out sets the storage time to 3; a wrong password is refused (message 551)"

# 6. The language changes with the menu open beside the settings window: the titles and the
# menu's texts change at once, and back again.
# menu_shot NAME: the menu's top part (its buttons and headings), once two shots agree.
menu_shot() {
    local mx my mw
    read -r mx my mw _ <<<"$(geometry "$menu")"
    for _ in $(seq 50); do
        import -window root "$root/screen.png"
        convert "$root/screen.png" -crop "${mw}x200+$mx+$my" +repage "$root/$1.png"
        [ -f "$root/$1.previous.png" ] \
            && [ "$(compare -metric AE "$root/$1.png" "$root/$1.previous.png" null: 2>&1)" = 0 ] \
            && return 0
        mv "$root/$1.png" "$root/$1.previous.png"
        sleep 0.1
    done
    fail "the menu did not settle"
}
differing_pixels() { compare -metric AE "$root/$1.png" "$root/$2.png" null: 2>&1 || true; }
wait_title() {
    for _ in $(seq 100); do
        [ "$(xdotool getwindowname "$settings_id")" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the settings window's title is \"$(xdotool getwindowname "$settings_id")\", not \"$1\""
}
open_settings_from_menu
show_page 1
open_menu
menu_shot english
# The wheel over the language list changes it without taking the focus from the menu.
xdotool mousemove $((sx + language_list[0])) $((sy + language_list[1])) click 5
wait_title "Настройки"
[ -n "$(window_of_width 340)" ] || fail "the menu closed"
menu_shot russian
[ "$(differing_pixels english russian)" -gt 100 ] || fail "the menu's texts did not change"
wait_cfg General Language 1049
xdotool click 4
wait_title Settings
menu_shot english-again
[ "$(differing_pixels english english-again)" = 0 ] \
    || fail "the menu does not look as before after English was chosen again"
wait_cfg General Language 1033
echo "ok: the language changes the texts of the settings window and of the open menu at once"

# 7. Auto-start: on by default, its entry exists; off removes it, on writes it anew.
entry="$XDG_CONFIG_HOME/autostart/grabwire.desktop"
wait_file() {
    for _ in $(seq 100); do
        if [ "$1" = present ]; then
            [ -f "$entry" ] && return 0
        else
            [ ! -e "$entry" ] && return 0
        fi
        sleep 0.1
    done
    fail "the auto-start entry is not $1"
}
wait_file present
click_at "${first_check_box[@]}"
wait_file absent
click_at "${first_check_box[@]}"
wait_file present
grep -qxF "Exec=\"$(readlink -f "$program")\"" "$entry" \
    || fail "the auto-start entry does not start this program: $(cat "$entry")"
close_settings
expect_cfg General StartWithWindows True
echo "ok: auto-start off removes the autostart entry, on writes it"

# 8. The proxy page, stored when the window closes; its password only in protected form.
open_settings_from_menu
show_page 3
click_at "${first_check_box[@]}"
xdotool key Tab
xdotool type --delay 15 proxy.example
xdotool key Tab ctrl+a
xdotool type --delay 15 3128
xdotool key Tab space Tab
xdotool type --delay 15 proxyuser
xdotool key Tab
xdotool type --delay 15 proxy-pass-in-clear
close_settings
expect_cfg Proxy Active True
expect_cfg Proxy Host proxy.example
expect_cfg Proxy Port 3128
expect_cfg Proxy Authorization True
expect_cfg Proxy User proxyuser
[ -n "$(cfg Proxy Password)" ] || fail "the proxy password was not stored"
grep -q proxy-pass-in-clear "$settings" \
    && fail "the proxy password is in the settings file in clear"
grep -aq proxy-pass-in-clear $log_glob && fail "the proxy password is in the log"
echo "ok: the proxy page is stored, its password protected"

kill -TERM "$running"
wait "$running" || fail "the program ended with $?"

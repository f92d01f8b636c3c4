#!/usr/bin/env bash
# The program's balloons on a desktop with a real notification service: its own Xvfb with
# openbox, trayer as the notification area, a private session bus with dunst on it, the service
# stand-in, and a stand-in browser (xdg-open first on the PATH, and $BROWSER) that records what it
# is handed. At the start of a signed-in user the welcome naming the hotkeys is dunst's notice
# and the program draws none of its own; after an upload a click on dunst's notice opens exactly
# the upload's link and closes the notice; with dunst gone the next balloon is drawn beside the
# icon by the program's balloon helper (another process), and a click on it opens that upload's
# link and ends the helper. With GRABWIRE_SHOTS set to a
# folder, screenshots are left there.
# Usage: notifications_e2e.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
source "$here/private_bus.sh"
# The stand-in knows the account of the settings below besides its own.
program_session_start 1280x800 --user newuser:newpass
opened="$root/opened"

# What a failure shows besides the program's log: what dunst printed and said and what the
# browser was handed.
fail_report() {
    sed 's/^/dunst: /' "$root/dunst.out" "$root/dunst.err" 2>/dev/null || true
    sed 's/^/browser: /' "$opened" 2>/dev/null || true
}
shot() { if [ -n "${GRABWIRE_SHOTS:-}" ]; then import -window root "$GRABWIRE_SHOTS/$1.png"; fi; }

desktop_window_manager
trayer --edge top --align right --widthtype pixel --width 100 --height 24 >/dev/null 2>&1 &
pids+=($!)

# A session bus of the test's own, which starts nothing by itself (no service folders): only
# what the test starts answers on it.
private_bus_config "$root/bus.conf" "unix:path=$root/bus"
bus=$(dbus-daemon --fork --print-address=1 --print-pid=1 --config-file="$root/bus.conf") \
    || fail "the session bus did not start"
pids+=("$(sed -n 2p <<<"$bus")")
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
export DBUS_SESSION_BUS_ADDRESS

service_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null \
        | grep -q 'boolean true'
}

# dunst as a desktop user has it: at the top right below the panel, a left click on a notice
# does its action (opens the link) and closes it. Xvfb sees no input between the test's clicks,
# so an idle threshold would keep the notices forever.
cat >"$root/dunstrc" <<'RC'
[global]
    width = 300
    origin = top-right
    offset = 10x50
    font = Monospace 8
    markup = full
    format = "<b>%s</b>\n%b"
    idle_threshold = 0
    history_length = 20
    sticky_history = yes
    title = Dunst
    class = Dunst
    mouse_left_click = do_action, close_current
    mouse_middle_click = do_action, close_current
    mouse_right_click = close_all
[urgency_normal]
    background = "#285577"
    foreground = "#ffffff"
    timeout = 10
RC
# -print: each notice dunst gets, as it got it.
dunst -config "$root/dunstrc" -print >"$root/dunst.out" 2>"$root/dunst.err" &
dunst_pid=$!
pids+=("$dunst_pid")
for _ in $(seq 100); do
    service_owned && break
    sleep 0.1
done
service_owned || fail "dunst never took org.freedesktop.Notifications"

# The browser: each call adds a line, its number of arguments and the arguments.
mkdir -p "$root/bin"
cat >"$root/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\t%s\n' "\$#" "\$*" >>"$opened"
OPENER
chmod +x "$root/bin/xdg-open"
export PATH="$root/bin:$PATH" BROWSER="$root/bin/xdg-open"
opened_count() { grep -c '' "$opened" 2>/dev/null || true; }
wait_opened() {
    for _ in $(seq 100); do
        [ "$(opened_count)" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "the browser was handed nothing (call $1 expected)"
}

# dunst_notice N FIELD: a field (appname, summary, body, id, actions as "key=label" lines) of the
# Nth notice dunst printed; nothing while there are fewer.
dunst_notice() {
    python3 - "$root/dunst.out" "$1" "$2" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
blocks = re.findall(r"^\{\n(.*?)^\}$", text, re.S | re.M)
n = int(sys.argv[2])
if len(blocks) < n:
    sys.exit(0)
block = blocks[n - 1]
head = re.search(r"^\tappname: '(.*?)'\n\tsummary: '(.*?)'\n\tbody: '(.*?)'\n\ticon: ", block,
                 re.S | re.M)
actions = re.search(r"^\tactions: \{(.*?)\}", block, re.S | re.M)
fields = {
    "appname": head.group(1), "summary": head.group(2), "body": head.group(3),
    "id": re.search(r"^\tid: (\d+)$", block, re.M).group(1),
    "actions": "\n".join("%s=%s" % pair
                         for pair in re.findall(r'"([^"]*)": "([^"]*)"', actions.group(1))),
}
sys.stdout.write(fields[sys.argv[3]])
PY
}
wait_notice() {
    for _ in $(seq 300); do
        [ -n "$(dunst_notice "$1" id)" ] && return 0
        sleep 0.1
    done
    fail "dunst never got notice $1"
}
# balloon N FIELD: the title or text of the program's Nth balloon as its log tells it (the text
# runs on the lines after it up to the next stamped one), lines ending in LF.
balloon() {
    # shellcheck disable=SC2086 # the logs' names are a pattern
    cat $log_glob | python3 -c '
import re, sys
log = sys.stdin.buffer.read().decode("utf-8", "replace").replace("\r\n", "\n")
found = re.findall(r"^\d\d:\d\d:\d\d\.\d{3} \[\d+\] Balloon: (.*?): (.*?)\n(?=\d\d:\d\d:\d\d\.\d{3} \[|\Z)",
                   log, re.S | re.M)
n = int(sys.argv[1])
if len(found) >= n:
    sys.stdout.write(found[n - 1][0 if sys.argv[2] == "title" else 1])
' "$1" "$2"
}
displayed() { dunstctl count displayed 2>/dev/null || echo none; }
wait_displayed() {
    for _ in $(seq 100); do
        [ "$(displayed)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "dunst shows $(displayed) notices, not $1"
}
# dunst's shown window (its notices are drawn in one); nothing while it shows none.
dunst_window() { xdotool search --onlyvisible --class '^Dunst$' 2>/dev/null | head -n 1 || true; }
wait_dunst_window() {
    local id=""
    for _ in $(seq 100); do
        id=$(dunst_window)
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
    fail "dunst's window is not shown"
}
# The shown windows of the program besides the drop zone and the icon, as "id WIDTHxHEIGHT X Y".
other_windows() {
    local id info
    for id in $(xdotool search --onlyvisible --class '^grabwire$' 2>/dev/null); do
        [ "$id" = "$zone" ] || [ "$id" = "$icon" ] && continue
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q IsViewable <<<"$info" || continue
        awk -v id="$id" '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
             /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print id, w "x" h, x, y}' <<<"$info"
    done
}
# upload NAME: the file sent from the command line to the running program; its link is printed.
upload() {
    printf 'a note for %s\n' "$1" >"$root/$1"
    local status=0 link
    timeout 60 "$program" --files "$root/$1" --upload --print-link >"$root/link" \
        2>"$root/errors" || status=$?
    [ "$status" = 0 ] || fail "the upload of $1 ended with $status: $(cat "$root/errors")"
    link=$(cat "$root/link")
    case "$link" in "http://$GRABWIRE_SERVICE_HOST/f/"*) ;; *) fail "no link printed: \"$link\"" ;; esac
    for _ in $(seq 50); do
        [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$link" ] && break
        sleep 0.1
    done
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$link" ] \
        || fail "the clipboard holds \"$(xclip -o -selection clipboard)\", not $link"
    echo "$link"
}
# expect_notice N BALLOON: dunst's Nth notice is the program's balloon BALLOON as the log tells it.
expect_notice() {
    wait_notice "$1"
    [ "$(dunst_notice "$1" appname)" = Grabwire ] \
        || fail "notice $1 came from \"$(dunst_notice "$1" appname)\""
    [ "$(dunst_notice "$1" summary)" = "$(balloon "$2" title)" ] \
        || fail "notice $1 has the summary \"$(dunst_notice "$1" summary)\", not \"$(balloon "$2" title)\""
    [ "$(dunst_notice "$1" body)" = "$(balloon "$2" text)" ] \
        || fail "notice $1 says \"$(dunst_notice "$1" body)\", not \"$(balloon "$2" text)\""
}

# A signed-in user (newuser:newpass, the password in the program's protected form) who copies
# links silently: no settings window at the start, no links window after an upload.
mkdir -p "$(dirname "$settings")"
cat >"$settings" <<'CFG'
<?xml version="1.0" encoding="UTF-8"?>
<GrabwireConfig Version="2">
  <General Language="1033" ShowDropBox="True" InstantUpload="False" SilentMode="True" AutoCheckUpdates="False" />
  <HotKeys Value1="2113" Value2="3137" Value3="2369" Value4="2392" Value5="580" Value6="525" />
  <GrabwireUser Active="True" User="6E657775736572" Password="fa37euW3_dcBDbfUhIY" />
</GrabwireConfig>
CFG

# 1. The start: the welcome is dunst's notice; the program shows its zone and icon only.
"$program" &
running=$!
pids+=("$running")
zone=$(wait_zone)
icon=""
for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --class '^grabwire$' 2>/dev/null); do
        # The icon: inside the panel (24 pixels high at the top right).
        if xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ {x = $NF}
            /Absolute upper-left Y/ {y = $NF} END {exit !(x >= 1180 && y < 24)}'; then
            icon=$id
        fi
    done
    [ -n "$icon" ] && break
    sleep 0.1
done
[ -n "$icon" ] || fail "the icon never appeared in the panel"
wait_log_count "Balloon: Grabwire: " 1
expect_notice 1 1
welcome=$(dunst_notice 1 body)
for hotkey in "Screen region: Win + A" "Clipboard: Shift + Win + A" "Files: Alt + Win + A"; do
    grep -qxF "$hotkey" <<<"$welcome" || fail "the welcome does not name \"$hotkey\": $welcome"
done
[ -z "$(dunst_notice 1 actions)" ] || fail "the welcome offers an action: $(dunst_notice 1 actions)"
wait_displayed 1
wait_dunst_window >/dev/null
shot welcome-notice
[ -z "$(other_windows)" ] || fail "the program shows more than its zone and icon: $(other_windows)"
[ "$(log_count "notification service")" = 0 ] || fail "the program did not use dunst"
echo "ok: the welcome is dunst's notice, naming the hotkeys; the program draws no balloon"

# 2. An upload: dunst shows its notice; a click on it opens exactly the link and closes it.
link=$(upload first.txt)
wait_log_count "Balloon: " 2
expect_notice 2 2
[ "$(dunst_notice 2 actions | cut -d= -f1)" = default ] \
    || fail "the upload's notice offers \"$(dunst_notice 2 actions)\", not just its default action"
wait_displayed 1
notice=$(wait_dunst_window)
shot upload-notice
[ -z "$(other_windows)" ] || fail "the program drew its own balloon: $(other_windows)"
# Near the top of the window: inside the first notice even while dunst still resizes it from
# the welcome's size to this one's.
read -r nx ny nw <<<"$(xwininfo -id "$notice" | awk '/Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF} /^ *Width:/ {w = $NF} END {print x, y, w}')"
xdotool mousemove $((nx + nw / 2)) $((ny + 20)) click 1
wait_opened 1
[ "$(cat "$opened")" = "$(printf '1\t%s' "$link")" ] \
    || fail "the browser got \"$(cat "$opened")\", not the one link $link"
wait_displayed 0
for _ in $(seq 100); do
    [ -z "$(dunst_window)" ] && break
    sleep 0.1
done
[ -z "$(dunst_window)" ] || fail "dunst's window stayed after the click"
# The closed notice is in dunst's history, the upload's as the last one.
dunstctl history | python3 -c '
import json, sys
notices = json.load(sys.stdin)["data"][0]
if not notices:
    sys.exit("the history is empty")
last = notices[0]
print(last["appname"]["data"], last["summary"]["data"], sep="\n")
' >"$root/history" || fail "dunst's history: $(dunstctl history)"
[ "$(cat "$root/history")" = "$(printf 'Grabwire\n%s' "$(balloon 2 title)")" ] \
    || fail "the last notice in dunst's history is \"$(cat "$root/history")\""
echo "ok: the upload's notice is dunst's; a click opened $link and closed it"

# 3. Without the notification service the program's balloon helper draws the next balloon
# beside the icon: the waiting program itself draws no text.
kill "$dunst_pid"
wait "$dunst_pid" || true
for _ in $(seq 100); do
    service_owned || break
    sleep 0.1
done
service_owned && fail "org.freedesktop.Notifications still has an owner after dunst ended"
printed=$(grep -c '^{$' "$root/dunst.out" || true)
second=$(upload second.txt)
[ "$second" != "$link" ] || fail "the second upload got the first one's link"
wait_log_count "Balloon: " 3
wait_log_count "No notification service on the desktop" 1
balloon_window=""
for _ in $(seq 100); do
    balloon_window=$(other_windows | head -n 1)
    [ -n "$balloon_window" ] && break
    sleep 0.1
done
[ -n "$balloon_window" ] || fail "no balloon of the program's own appeared"
shot helper-balloon
read -r balloon_id size bx by <<<"$balloon_window"
drawn_by=$(xprop -id "$balloon_id" _NET_WM_PID | grep -o '[0-9]*$' || true)
[ -n "$drawn_by" ] && [ "$drawn_by" != "$running" ] \
    || fail "the balloon was drawn by process \"$drawn_by\", the program is $running"
grep -qa -- '--balloon-helper' "/proc/$drawn_by/cmdline" \
    || fail "the balloon's process is not the program's helper: $(tr '\0' ' ' <"/proc/$drawn_by/cmdline")"
bw=${size%x*}
bh=${size#*x}
read -r ix iy iw ih <<<"$(xwininfo -id "$icon" | awk '/Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF} /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
    END {print x, y, w, h}')"
# Beside the icon: the balloon reaches within 30 pixels of it on both axes.
if [ "$bx" -gt $((ix + iw + 30)) ] || [ $((bx + bw)) -lt $((ix - 30)) ] \
    || [ "$by" -gt $((iy + ih + 30)) ] || [ $((by + bh)) -lt $((iy - 30)) ]; then
    fail "the balloon ($size at $bx,$by) is not beside the icon (${iw}x$ih at $ix,$iy)"
fi
[ "$(grep -c '^{$' "$root/dunst.out" || true)" = "$printed" ] || fail "dunst printed a notice after its end"
xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
wait_opened 2
[ "$(sed -n 2p "$opened")" = "$(printf '1\t%s' "$second")" ] \
    || fail "the browser got \"$(sed -n 2p "$opened")\", not the one link $second"
for _ in $(seq 100); do
    [ -z "$(other_windows)" ] && break
    sleep 0.1
done
[ -z "$(other_windows)" ] || fail "the balloon stayed after a click: $(other_windows)"
# The helper ends with its balloon.
for _ in $(seq 100); do
    [ -d "/proc/$drawn_by" ] || break
    sleep 0.1
done
[ -d "/proc/$drawn_by" ] && fail "the balloon's helper stayed after the click"
echo "ok: without dunst the helper's balloon is beside the icon; a click opened $second"

kill -TERM "$running"
wait "$running" || fail "the program ended with $?"
[ "$(opened_count)" = 2 ] || fail "the browser was handed more: $(cat "$opened")"
echo "notifications_e2e: passed"

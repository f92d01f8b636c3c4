#!/usr/bin/env bash
# The tray icon in a real notification area: its own Xvfb with openbox and trayer as the panel,
# xdotool as the user's mouse. Clicks on the icon are reported, a click on a balloon opens the
# balloon's link (and nothing for a balloon without one), and the icon animates while a
# transfer runs and rests on the idle picture after it.
# Usage: tray_e2e.sh <path to tray_driver>
set -euo pipefail
driver="$1"

source "$(dirname "$0")/desktop_session.sh"
desktop_start 1280x800
out="$root/driver.out"

fail() {
    echo "FAIL: $*" >&2
    sed 's/^/driver: /' "$out" >&2 2>/dev/null || true
    exit 1
}
count() { grep -cxF -- "$1" "$out" 2>/dev/null || true; }
wait_line() {
    for _ in $(seq 100); do
        [ "$(count "$1")" -ge "${2:-1}" ] && return 0
        sleep 0.1
    done
    fail "the driver never printed \"$1\" (${2:-1} times)"
}
# The driver's shown windows as "WIDTHxHEIGHT X Y" (absolute), one a line. (Only shown ones: a
# closed balloon's window may linger unmapped for a moment.)
driver_windows() {
    local id info
    for id in $(xdotool search --onlyvisible --class '^tray_driver$' 2>/dev/null); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q 'IsViewable' <<<"$info" || continue
        awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
             /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print w "x" h, x, y}' <<<"$info"
    done
}
# The screen pixels of an area as a checksum.
area_sum() { import -window root -crop "$1" png:- 2>/dev/null | md5sum | cut -d' ' -f1; }

desktop_window_manager
trayer --edge top --align right --widthtype pixel --width 100 --height 24 >/dev/null 2>&1 &
pids+=($!)

mkfifo "$root/in"
"$driver" <"$root/in" >"$out" 2>"$root/driver.err" &
pids+=($!)
exec {input}>"$root/in"
wait_line ready

# The icon: the driver's window inside the panel (the panel is 24 pixels high).
icon=""
for _ in $(seq 100); do
    icon=$(driver_windows | awk '$2 >= 1180 && $3 < 24' | head -n 1 || true)
    [ -n "$icon" ] && break
    sleep 0.1
done
[ -n "$icon" ] || fail "the icon never appeared in the panel"
read -r icon_size icon_x icon_y <<<"$icon"
icon_w=${icon_size%x*}
icon_h=${icon_size#*x}
cx=$((icon_x + icon_w / 2))
cy=$((icon_y + icon_h / 2))
icon_area="${icon_w}x${icon_h}+${icon_x}+${icon_y}"

xdotool mousemove "$cx" "$cy" click 1
wait_line left
xdotool mousemove "$cx" "$cy" click 3
wait_line right
echo "ok: clicks on the icon"

# Clicks on a balloon: opens its link, nothing for a balloon without one.
click_balloon() {
    local balloon=""
    for _ in $(seq 100); do
        balloon=$(driver_windows | grep -vxF "$icon" | head -n 1 || true)
        [ -n "$balloon" ] && break
        sleep 0.1
    done
    [ -n "$balloon" ] || fail "no balloon appeared"
    local size x y
    read -r size x y <<<"$balloon"
    xdotool mousemove $((x + ${size%x*} / 2)) $((y + ${size#*x} / 2)) click 1
    # Gone once clicked.
    for _ in $(seq 100); do
        [ -z "$(driver_windows | grep -vxF "$icon" || true)" ] && return 0
        sleep 0.1
    done
    fail "the balloon stayed after a click"
}
echo "tip http://example.test/first" >&"$input"
click_balloon
wait_line "opened http://example.test/first"
echo "tip -" >&"$input"
click_balloon
echo "tip http://example.test/second" >&"$input"
click_balloon
wait_line "opened http://example.test/second"
[ "$(grep -c '^opened ' "$out")" = 2 ] || fail "a balloon without a link opened one"
echo "ok: a click on a balloon opens its link, and only its own"

# The animation: several pictures while running, the idle one again after the stop.
xdotool mousemove 10 700
sleep 0.3
idle=$(area_sum "$icon_area")
echo start >&"$input"
pictures=()
for _ in $(seq 12); do
    pictures+=("$(area_sum "$icon_area")")
    sleep 0.1
done
distinct=$(printf '%s\n' "${pictures[@]}" | sort -u | wc -l)
[ "$distinct" -ge 4 ] || fail "only $distinct pictures while the animation ran"
echo stop >&"$input"
sleep 0.5
[ "$(area_sum "$icon_area")" = "$idle" ] || fail "the icon did not return to its idle picture"
echo "ok: the icon animates during a transfer and rests afterwards ($distinct pictures)"

#!/usr/bin/env bash
# The watch for the next clicked window on a real X screen: its own Xvfb with openbox, two
# windows, and xdotool as the user's mouse. The first left click reports the window it made
# active and still reaches that window; the watch then stops, so a second click reports nothing.
# Usage: click_observer_e2e.sh <path to click_observer_driver>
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
# Waits (up to 10 s) until the driver has printed that exact line.
wait_line() {
    for _ in $(seq 100); do
        grep -qxF -- "$1" "$out" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the driver never printed \"$1\""
}
# Waits (up to 10 s) until the window manager has made that window the active one.
wait_active() {
    for _ in $(seq 100); do
        [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "window $1 never became active"
}
# Waits (up to 10 s) until a window of that exact name is mapped.
wait_viewable() {
    for _ in $(seq 100); do
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' && return 0
        sleep 0.1
    done
    fail "window $1 never mapped"
}

desktop_window_manager

"$driver" >"$out" 2>"$root/driver.err" &
pids+=($!)
wait_line observing
a_id=$(awk '$1 == "window" && $4 == "A" {print $5}' "$out")
b_id=$(awk '$1 == "window" && $4 == "B" {print $5}' "$out")
[ -n "$a_id" ] && [ -n "$b_id" ] || fail "window ids missing"
wait_viewable "$a_id"
wait_viewable "$b_id"

# Window B is the active one until a click on window A. (Made so here: on a busy machine the
# window manager does not always hand the focus to the window mapped last, and may pass over a
# request that comes while it is still taking the window in, so the request is repeated.)
for _ in $(seq 20); do
    [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$b_id" ] && break
    xdotool windowactivate "$b_id" 2>/dev/null || true
    sleep 0.5
done
wait_active "$b_id"

# The first click, on window A: the press makes it active (the window manager focuses on click),
# as a user's click does before its release.
xdotool mousemove 250 250 mousedown 1
wait_active "$a_id"
xdotool mouseup 1
wait_line "reported $a_id"
wait_line stopped
wait_line "pressed Click Window A"
wait_line "released Click Window A"
echo "ok: the first click reports window A and reaches it"

# A second click, on window B: the window sees it, the watch no longer reports.
xdotool mousemove 750 250 mousedown 1
wait_active "$b_id"
xdotool mouseup 1
wait_line "pressed Click Window B"
wait_line "released Click Window B"
reports=$(grep -c '^reported ' "$out" || true)
[ "$reports" = 1 ] || fail "$reports reports, expected one"
echo "ok: a second click reports nothing"

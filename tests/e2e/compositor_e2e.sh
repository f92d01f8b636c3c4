#!/usr/bin/env bash
# Frameless windows with and without a compositing manager, on a real X screen (Xvfb with
# openbox, the service stand-in, the program itself). Without a manager the X server shows a
# transparent pixel black, so the files window must have no translucent margin: the pixels just
# inside its X geometry are its own. A manager started while the window is open (xcompmgr) gives
# it its shadow margin; when the manager stops, the margin goes again.
# Usage: compositor_e2e.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
program_session_start

wait_log() {
    for _ in $(seq 100); do
        grep -aq -F -- "$1" $log_glob 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the log never showed \"$1\""
}
# The colour ("#RRGGBB") of each screen point given as X,Y, from one picture of the whole screen.
colours() {
    import -window root "$root/screen.png"
    local point
    for point in "$@"; do
        convert "$root/screen.png" -crop "1x1+${point%,*}+${point#*,}" -depth 8 txt:- \
            | tail -n 1 | grep -o '#[0-9A-F]\{6\}'
    done
}
# Points just inside the window's X geometry: the corners, and the middle of each edge one and
# three pixels in; then one in the title bar, which shows when the window has been painted.
read_geometry() {
    local info
    info=$(xwininfo -id "$window")
    wx=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    wy=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    ww=$(awk '/Width:/ {print $NF}' <<<"$info")
    wh=$(awk '/Height:/ {print $NF}' <<<"$info")
    edge_points=("$wx,$wy" "$((wx + ww - 1)),$wy" "$wx,$((wy + wh - 1))"
        "$((wx + ww - 1)),$((wy + wh - 1))" "$((wx + 1)),$((wy + wh / 2))"
        "$((wx + 3)),$((wy + wh / 2))" "$((wx + ww - 2)),$((wy + wh / 2))"
        "$((wx + ww / 2)),$((wy + 1))" "$((wx + ww / 2)),$((wy + wh - 2))")
    title_point="$((wx + ww / 2)),$((wy + 40))"
}
# Waits until the title bar is painted (its blue), then prints the edge points' colours.
painted_edges() {
    for _ in $(seq 50); do
        [ "$(colours "$title_point")" = "#2F86D8" ] && break
        sleep 0.1
    done
    [ "$(colours "$title_point")" = "#2F86D8" ] || fail "the window's title bar is not painted"
    colours "${edge_points[@]}"
}

desktop_window_manager
xprop -root | grep -q '_NET_WM_CM_S0' && fail "a compositing manager runs already"

# Send To with a file: the files window opens.
printf 'a file\n' >"$root/picked.txt"
"$program" "$root/picked.txt" &
running=$!
pids+=("$running")
window=$(wait_window "Grabwire \(1\)")
close_start_settings
read_geometry
edges=$(painted_edges)
if grep -q '#000000' <<<"$edges"; then
    fail "black pixels just inside the window: $(tr '\n' ' ' <<<"$edges")"
fi
echo "ok: without a compositing manager the window's edges are its own: $(tr '\n' ' ' <<<"$edges")"

# A compositing manager starts: the window gets its translucent margin, through which the
# desktop shows (the grey of the bare screen here) instead of the window's background.
xcompmgr >/dev/null 2>&1 &
compositor=$!
pids+=("$compositor")
wait_log "TCompositorWatch: a compositing manager runs"
side="$((wx + 3)),$((wy + wh / 2))"
for _ in $(seq 50); do
    [ "$(colours "$side")" != "$(sed -n 6p <<<"$edges")" ] && break
    sleep 0.1
done
inside=$(colours "$side" "$((wx + 20 + 3)),$((wy + wh / 2))")
[ "$(head -n 1 <<<"$inside")" != "$(sed -n 6p <<<"$edges")" ] \
    || fail "with a compositing manager the window still paints its edge: $(tr '\n' ' ' <<<"$inside")"
[ "$(tail -n 1 <<<"$inside")" != "#000000" ] || fail "the window's panel is black: $inside"
echo "ok: with a compositing manager the window has its margin: $(tr '\n' ' ' <<<"$inside")"

# It stops: the margin goes and the edges are the window's own again.
kill "$compositor"
wait "$compositor" 2>/dev/null || true
wait_log "TCompositorWatch: no compositing manager runs"
again=$(painted_edges)
for _ in $(seq 50); do
    [ "$again" = "$edges" ] && break
    sleep 0.1
    again=$(painted_edges)
done
[ "$again" = "$edges" ] || fail "after the manager stopped the edges are $(tr '\n' ' ' <<<"$again")"
echo "ok: after the compositing manager stops the edges are the window's own again"

kill -TERM "$running"
wait "$running" || fail "the program ended with $?"

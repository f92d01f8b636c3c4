# A private desktop for a test or benchmark script, sourced by it:
#   source desktop_session.sh; desktop_start 1280x800; desktop_window_manager
# gives an own Xvfb on a display number the server picks itself (-displayfd, so scripts running
# side by side never race for one), openbox, isolated XDG folders under $root, and stops every
# process recorded in pids (last first) and removes $root when the script exits.

root=$(mktemp -d)
pids=()
desktop_cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    # Our own children are waited for, so none still writes into $root while it goes.
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$root"
}
trap desktop_cleanup EXIT

# desktop_start [WIDTHxHEIGHT]: the X server, DISPLAY and the program's folders.
desktop_start() {
    Xvfb -displayfd 3 -screen 0 "${1:-1280x800}x24" -nolisten tcp \
        3>"$root/display" 2>"$root/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$root/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$root/display" ]; then
        cat "$root/xvfb.log" >&2
        echo "FAIL: Xvfb did not start" >&2
        exit 1
    fi
    export DISPLAY=":$(head -n 1 "$root/display")"
    export XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/run"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    export QT_QPA_PLATFORM=xcb
}

# frame_extents WINDOW: the window manager's frame around the window as "left,right,top,bottom",
# waited for up to 5 s (empty when it never comes).
frame_extents() {
    local extents=""
    for _ in $(seq 50); do
        extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' \
            | tr -d ' ' || true)
        [ -n "$extents" ] && break
        sleep 0.1
    done
    echo "$extents"
}

# wait_window NAME: waits (up to 10 s) until a shown window has exactly that name; prints its id.
# wait_gone NAME: waits (up to 10 s) until no shown window has that name. Both call the
# script's own fail function when the time runs out.
wait_window() {
    local id
    for _ in $(seq 100); do
        if id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) \
            && [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    fail "window \"$1\" never appeared"
}
wait_gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window \"$1\" never went away"
}

# desktop_window_manager: openbox, waited for until it manages the screen.
desktop_window_manager() {
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
}

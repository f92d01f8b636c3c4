#!/usr/bin/env bash
# The program in a Wayland session of its own: headless sway (pixman, no GPU) inside
# dbus-run-session with xdg-desktop-portal and its wlr backend (grim), all of it, the program
# included, as an unprivileged user (sway refuses root). wtype is the keyboard.
#   - a picture another program copied is uploaded unchanged by "grabwire --clipboard";
#   - "grabwire --region --upload --print-link" over a known background, the region chosen with
#     the keyboard alone: the stand-in receives exactly the selected pixels, the link is printed
#     and wl-paste gives the same link;
#   - a second output at scale 2 beside the first: a region across both has the dense output's
#     own pixels unchanged and the other's at twice its size;
#   - "grabwire --window" takes what the portal gives (the whole desktop here) and says why;
#   - without the portal: a clear message, no crash, nothing uploaded.
# Skips (77) only when sway cannot start here.
# Usage: wayland_e2e.sh <path to grabwire>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" = "--inside" ]; then
    shift
    # ---- inside the D-Bus session, as the unprivileged user ----
    program="$1" root="$2"
    pids=()
    inside_cleanup() {
        for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
        for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    }
    trap inside_cleanup EXIT
    fail() {
        echo "FAIL: $*" >&2
        cat "$XDG_CONFIG_HOME"/Grabwire/Grabwire.log_*.log >&2 2>/dev/null || true
        echo "--- the program's output:" >&2
        cat "$root/program.out" >&2 2>/dev/null || true
        echo "--- the last command's errors:" >&2
        cat "$root/errors" >&2 2>/dev/null || true
        exit 1
    }
    log_count() { cat "$XDG_CONFIG_HOME"/Grabwire/Grabwire.log_*.log 2>/dev/null | grep -ac -F -- "$1" || true; }
    wait_log_count() {
        for _ in $(seq 300); do
            [ "$(log_count "$1")" -ge "$2" ] && return 0
            sleep 0.1
        done
        fail "the log never showed \"$1\" $2 times"
    }
    export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
    export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
    unset DISPLAY
    cat >"$root/sway.cfg" <<EOF
output HEADLESS-1 mode 800x600 position 0 0 scale 1 bg $root/fine.png stretch
default_border none
default_floating_border none
focus_on_window_activation focus
EOF
    sway -c "$root/sway.cfg" >"$root/sway.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*" >/dev/null && compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" >/dev/null && break
        kill -0 "${pids[0]}" 2>/dev/null || break
        sleep 0.1
    done
    if ! compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*" >/dev/null; then
        cat "$root/sway.log" >&2
        echo "SKIP: sway does not start here" >&2
        exit 77
    fi
    WAYLAND_DISPLAY="$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" | head -n 1)")"
    SWAYSOCK="$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*" | head -n 1)"
    export WAYLAND_DISPLAY SWAYSOCK
    for _ in $(seq 100); do swaymsg -t get_outputs >/dev/null 2>&1 && break; sleep 0.1; done

    # tree_window TITLE [focused] [zone]: whether sway shows a window of ours of that title
    # (focused: with the focus; zone: 54 x 54, the drop zone's size).
    tree_window() {
        swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
found = [n for n in walk(json.load(sys.stdin)) if n.get("name") == sys.argv[1] and n.get("pid")
         and ("focused" not in sys.argv[2:] or n.get("focused"))
         and ("zone" not in sys.argv[2:] or (n["rect"]["width"], n["rect"]["height"]) == (54, 54))]
sys.exit(0 if found else 1)' "$@"
    }
    wait_tree_window() {
        for _ in $(seq 150); do tree_window "$@" && return 0; sleep 0.1; done
        swaymsg -t get_tree >&2
        fail "no window \"$1\" ${2:-} on the desktop"
    }
    wait_no_tree_window() {
        for _ in $(seq 150); do tree_window "$@" || return 0; sleep 0.1; done
        fail "the window \"$1\" is still shown"
    }
    # The links window comes up after an upload; Esc closes it, so the desktop shows only its
    # background again.
    close_links_window() {
        wait_tree_window Links focused
        type_keys -k Escape
        wait_no_tree_window Links
    }

    # The portal: the wlr backend takes the screenshots (with grim); in this portal version the
    # Screenshot interface also needs an Access backend, which the GTK one gives. The portal
    # folder is our own, so nothing of the machine's desktop choice plays a part.
    start_portal() {
        pipewire >"$root/pipewire.log" 2>&1 &
        pids+=($!)
        dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_DESKTOP_PORTAL_DIR
        /usr/libexec/xdg-desktop-portal -r >"$root/portal.log" 2>&1 &
        portal=$!
        pids+=($portal)
        for _ in $(seq 100); do
            busctl --user introspect org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
                2>/dev/null | grep -q '^org.freedesktop.portal.Screenshot ' && return 0
            sleep 0.1
        done
        cat "$root/portal.log" >&2
        fail "the screenshot portal did not come up"
    }

    # type_keys WTYPE-ARGUMENTS...: each wtype is a new virtual keyboard, whose keymap reaches
    # the focused window with its first key: that key would be read with no keymap and lost, so
    # the keys follow a moment later.
    type_keys() { wtype -s 300 "$@"; }

    # start_program N: starts the program and waits for its Nth event loop; every start opens the
    # settings window (no account), which is closed with Esc as a user does.
    start_program() {
        "$program" >>"$root/program.out" 2>&1 &
        running=$!
        pids+=($running)
        wait_log_count "Event loop running" "$1"
        wait_tree_window "Settings" focused
        type_keys -k Escape
        wait_no_tree_window "Settings"
    }
    # The first run writes the settings; pictures then go up as PNG, so they compare exactly.
    first_start() {
        start_program 1
        kill -TERM "$running"
        wait "$running" || fail "the first run ended with $?"
        settings="$XDG_CONFIG_HOME/Grabwire/Grabwire.cfg"
        grep -q 'ImageFormat="0"' "$settings" || fail "no upload format in the settings"
        sed -i 's/ImageFormat="0"/ImageFormat="1"/' "$settings"
        start_program 2
    }

    # capture KEYS...: runs the region command, waits for the overlay and types KEYS (wtype
    # arguments); the command's output goes to $root/link, its errors to $root/errors.
    capture() {
        "$program" --region --upload --print-link >"$root/link" 2>"$root/errors" &
        command_pid=$!
        wait_tree_window "Grabwire capture" focused
        type_keys "$@"
    }

    # check_upload LINK EXPECTED.rgb WIDTH HEIGHT: the picture behind the link is exactly that.
    check_upload() {
        local code
        code="${1##*/}"
        curl -sf -o "$root/upload.bin" "http://$GRABWIRE_SERVICE_HOST/f/$code" \
            || fail "cannot fetch the upload of $1"
        convert "$root/upload.bin" -depth 8 "rgb:$root/upload.rgb" || fail "the upload is no picture"
        [ "$(identify -format '%wx%h' "$root/upload.bin")" = "$3x$4" ] \
            || fail "the upload is $(identify -format '%wx%h' "$root/upload.bin"), not $3x$4"
        cmp -s "$root/upload.rgb" "$2" || fail "the upload's pixels differ from the screen's"
    }

    start_portal
    first_start
    # The drop zone shows as an ordinary frameless window.
    wait_tree_window Grabwire zone
    # sway's portal offers no global shortcuts: each run says once how to bind the command line
    # instead, though it registers four hotkeys.
    [ "$(log_count "Notice: This desktop offers no global shortcuts")" = 2 ] \
        || fail "the missing global shortcuts were told $(log_count "Notice: This desktop offers no global shortcuts") times in two runs"
    grep -aq 'grabwire --region' "$XDG_CONFIG_HOME"/Grabwire/Grabwire.log_*.log \
        || fail "the notice names no command line"

    # 1. The clipboard verb reads a picture another program copied (through wl-paste: no window
    # of ours has the focus) and uploads it unchanged.
    wl-copy --type image/png <"$root/fine.png"
    "$program" --clipboard --upload --print-link >"$root/link" 2>"$root/errors" &
    command_pid=$!
    wait "$command_pid" || fail "the clipboard command ended with $?: $(cat "$root/errors")"
    check_upload "$(cat "$root/link")" "$root/fine.rgb" 800 600
    close_links_window
    echo "clipboard picture: $(cat "$root/link")"

    # 2. One output at scale 1: a region typed on the keyboard. The first arrow selects the
    # screen under the pointer (800 x 600 at 0,0); Shift+arrows shrink it to 300 x 200, arrows
    # move it to 37,23.
    keys=(-k Right -M shift)
    for _ in $(seq 500); do keys+=(-k Left); done
    for _ in $(seq 400); do keys+=(-k Up); done
    keys+=(-m shift)
    for _ in $(seq 37); do keys+=(-k Right); done
    for _ in $(seq 23); do keys+=(-k Down); done
    keys+=(-M ctrl -k Return -m ctrl)
    capture "${keys[@]}"
    wait "$command_pid" || fail "the command ended with $?: $(cat "$root/errors")"
    link=$(cat "$root/link")
    case "$link" in http://*) ;; *) fail "no link printed: \"$link\"" ;; esac
    python3 "$here/wayland_pictures.py" crop "$root/fine.rgb" 800 37 23 300 200 "$root/expected.rgb"
    check_upload "$link" "$root/expected.rgb" 300 200
    # The link reached the clipboard though no window of ours had the focus.
    for _ in $(seq 50); do [ "$(wl-paste --no-newline 2>/dev/null)" = "$link" ] && break; sleep 0.1; done
    [ "$(wl-paste --no-newline)" = "$link" ] || fail "the clipboard holds \"$(wl-paste)\", not $link"
    close_links_window
    echo "single output: $link"

    # 3. A second output at scale 2 to the right (400 x 300 logical, 800 x 600 device pixels)
    # shows the fine pattern; the first one shows blocks now.
    swaymsg output HEADLESS-1 bg "$root/blocks.png" stretch >/dev/null
    swaymsg create_output >/dev/null
    swaymsg output HEADLESS-2 mode 800x600 scale 2 position 800 0 bg "$root/fine.png" stretch >/dev/null
    for _ in $(seq 100); do
        swaymsg -t get_outputs -r | grep -q '"scale": 2' && break
        sleep 0.1
    done
    # The first arrow selects the left screen (0,0 800 x 600); Shift+Up and Shift+Left make it
    # 600 x 300; Right moves it to 250,0: 550 pixels on the left screen, 50 on the dense one.
    keys=(-k Right -M shift)
    for _ in $(seq 300); do keys+=(-k Up); done
    for _ in $(seq 200); do keys+=(-k Left); done
    keys+=(-m shift)
    for _ in $(seq 250); do keys+=(-k Right); done
    keys+=(-M ctrl -k Return -m ctrl)
    capture "${keys[@]}"
    wait "$command_pid" || fail "the command ended with $?: $(cat "$root/errors")"
    link=$(cat "$root/link")
    case "$link" in http://*) ;; *) fail "no link printed: \"$link\"" ;; esac
    code="${link##*/}"
    curl -sf -o "$root/upload.bin" "http://$GRABWIRE_SERVICE_HOST/f/$code" || fail "cannot fetch $link"
    convert "$root/upload.bin" -depth 8 "rgb:$root/upload.rgb"
    python3 "$here/wayland_pictures.py" spanning "$root/upload.rgb" \
        "$(identify -format '%w %h' "$root/upload.bin")" "$root/blocks.rgb" "$root/fine.rgb" \
        || fail "the region across both outputs is not what they show"
    close_links_window
    echo "two outputs: $link"

    # 4. The window command: no client may watch clicks here, so the desktop's screenshot dialog
    # picks (the wlr portal has none and gives the whole desktop, 1200 x 600 at scale 2), and the
    # user learns why, once.
    "$program" --window --upload --print-link >"$root/link" 2>"$root/errors" &
    command_pid=$!
    wait "$command_pid" || fail "the window command ended with $?: $(cat "$root/errors")"
    link=$(cat "$root/link")
    code="${link##*/}"
    curl -sf -o "$root/upload.bin" "http://$GRABWIRE_SERVICE_HOST/f/$code" || fail "cannot fetch $link"
    [ "$(identify -format '%wx%h' "$root/upload.bin")" = 2400x1200 ] \
        || fail "the window command's picture is $(identify -format '%wx%h' "$root/upload.bin")"
    convert "$root/upload.bin" -crop 800x600+1600+0 -depth 8 "rgb:$root/upload.rgb"
    cmp -s "$root/upload.rgb" "$root/fine.rgb" || fail "the window command's picture is not the desktop's"
    [ "$(log_count "Notice: On Wayland Grabwire cannot pick a window")" = 1 ] \
        || fail "the window pick was not explained once"
    close_links_window
    echo "window command: $link"

    # 5. Without the portal: the command says why and ends; nothing is uploaded, nothing crashed.
    # The portal is stopped and its backends taken away: the bus starts it again on demand, but
    # then without a Screenshot interface, as on a desktop that has no backend for it.
    kill "$portal"
    wait "$portal" 2>/dev/null || true
    mv "$XDG_DESKTOP_PORTAL_DIR" "$XDG_DESKTOP_PORTAL_DIR.gone"
    uploads=$(curl -sf "http://$GRABWIRE_SERVICE_HOST/_stub/uploads" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')
    "$program" --region --upload --print-link >"$root/link" 2>"$root/errors" &
    command_pid=$!
    # The running instance says why: a message window (and a line on its error output).
    for _ in $(seq 150); do
        grep -aq "The desktop gave no screenshot" "$root/program.out" && break
        sleep 0.1
    done
    grep -aq "The desktop gave no screenshot" "$root/program.out" \
        || fail "no message tells why nothing was captured"
    wait_tree_window "Grabwire" focused
    type_keys -k Return
    status=0
    wait "$command_pid" || status=$?
    [ "$status" -ne 0 ] || fail "the command succeeded without a picture"
    [ -s "$root/errors" ] || fail "the command gave no reason"
    [ ! -s "$root/link" ] || fail "a link was printed: $(cat "$root/link")"
    after=$(curl -sf "http://$GRABWIRE_SERVICE_HOST/_stub/uploads" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')
    [ "$after" = "$uploads" ] || fail "something was uploaded without a picture"
    kill -0 "$running" 2>/dev/null || fail "the program ended"
    echo "no portal: the command ended with $status: $(cat "$root/errors")"
    echo "no portal: $(grep -a "The desktop gave no screenshot" "$root/program.out" | head -c 300)"
    kill -TERM "$running"
    wait "$running" || fail "the program ended with $? after SIGTERM"
    echo "PASS"
    exit 0
fi

# ---- outside: the machine's side, as root ----
program="$(readlink -f "$1")"
for tool in sway swaymsg wtype wl-paste xdg-desktop-portal grim dbus-run-session setpriv convert; do
    if ! command -v "$tool" >/dev/null && [ ! -x "/usr/libexec/$tool" ]; then
        echo "FAIL: $tool is not installed (scripts/install-deps.sh)" >&2
        exit 1
    fi
done
root=$(mktemp -d)
chmod 755 "$root"
session=""
cleanup() {
    # The session runs in a process group of its own: everything it started goes with it.
    if [ -n "$session" ]; then
        kill -TERM -- "-$session" 2>/dev/null || true
        for _ in $(seq 30); do kill -0 -- "-$session" 2>/dev/null || break; sleep 0.1; done
        kill -KILL -- "-$session" 2>/dev/null || true
    fi
    [ -n "${GRABWIRE_STUB_PID:-}" ] && kill "$GRABWIRE_STUB_PID" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

eval "$(bash "$here/../../tools/service-stub/start.sh" --exit-with $$)"
user=65534
mkdir -p "$root/home" "$root/run" "$root/portals"
cp /usr/share/xdg-desktop-portal/portals/wlr.portal /usr/share/xdg-desktop-portal/portals/gtk.portal \
    "$root/portals/"
# The backgrounds: every pixel told apart by its place.
for kind in fine blocks; do
    python3 "$here/wayland_pictures.py" pattern 800 600 "$kind" "$root/$kind.rgb"
    convert -size 800x600 -depth 8 "rgb:$root/$kind.rgb" "$root/$kind.png"
done
chown -R "$user:$user" "$root/home" "$root/run" "$root/portals"
chmod 700 "$root/run"
chmod 644 "$root"/*.png "$root"/*.rgb
touch "$root/sway.log" && chown "$user:$user" "$root/sway.log"
chown "$user:$user" "$root"
# The session's bus starts every service of the machine on demand but a notification daemon:
# its notices on the screen would be in the pictures compared here.
source "$here/private_bus.sh"
services_without_notifications "$root/services"
private_bus_config "$root/session.conf" "unix:tmpdir=/tmp" "$root/services"
chmod 644 "$root/session.conf"

status=0
setsid setpriv --reuid=$user --regid=$user --clear-groups \
    env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$root/home" XDG_RUNTIME_DIR="$root/run" \
    XDG_CONFIG_HOME="$root/home/config" XDG_DATA_HOME="$root/home/data" \
    XDG_DESKTOP_PORTAL_DIR="$root/portals" LANG=C.UTF-8 \
    GRABWIRE_SERVICE_HOST="$GRABWIRE_SERVICE_HOST" GRABWIRE_SERVICE_GUEST="$GRABWIRE_SERVICE_GUEST" \
    GRABWIRE_SERVICE_FTP_USER="$GRABWIRE_SERVICE_FTP_USER" \
    GRABWIRE_SERVICE_FTP_PASSWORD="$GRABWIRE_SERVICE_FTP_PASSWORD" \
    dbus-run-session --config-file="$root/session.conf" -- \
    bash "$here/wayland_e2e.sh" --inside "$program" "$root" &
session=$!
wait "$session" || status=$?
exit "$status"

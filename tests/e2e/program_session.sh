# The session of a desktop test of the whole program, sourced by the test script after
# desktop_session.sh:
#   source desktop_session.sh; source program_session.sh; program_session_start
# gives the private desktop, the service stand-in (stopped with the script), the program's
# settings file and log files, and the waits and checks the program's tests share.

# program_session_start [WIDTHxHEIGHT [options of the stand-in...]]
program_session_start() {
    desktop_start "${1:-1280x800}"
    eval "$(bash "$here/../../tools/service-stub/start.sh" --exit-with $$ "${@:2}")"
    pids+=("$GRABWIRE_STUB_PID")
    settings="$XDG_CONFIG_HOME/Grabwire/Grabwire.cfg"
    log_glob="$XDG_CONFIG_HOME/Grabwire/Grabwire.log_*.log"
}

# fail MESSAGE: the test fails; the desktop's shown windows and the program's log go with the
# message, and what the test's own fail_report tells, where it has one.
fail() {
    echo "FAIL: $*" >&2
    shown_windows_report >&2 || true
    cat $log_glob >&2 2>/dev/null || true
    if declare -F fail_report >/dev/null; then
        fail_report >&2 || true
    fi
    exit 1
}
# shown_windows_report: the active window and every shown window of the program (id, size, name).
shown_windows_report() {
    echo "active window: $(xdotool getactivewindow 2>/dev/null || echo none)"
    local size
    xdotool search --onlyvisible --class '^grabwire$' 2>/dev/null | while read -r id; do
        size=$(xwininfo -id "$id" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w "x" h}')
        echo "shown: $id $size $(xdotool getwindowname "$id" 2>/dev/null)"
    done
}
# log_count TEXT: how many lines of the program's logs hold TEXT.
log_count() { cat $log_glob 2>/dev/null | grep -ac -F -- "$1" || true; }
# wait_log_count TEXT N: waits (up to 30 s) until the logs hold TEXT N times.
wait_log_count() {
    for _ in $(seq 300); do
        [ "$(log_count "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    fail "the log never showed \"$1\" $2 times"
}
# stub PATH: what the service stand-in answers at PATH.
stub() { curl -sf "http://$GRABWIRE_SERVICE_HOST$1"; }
# upload_count: how many uploads the stand-in has received.
upload_count() { stub /_stub/uploads | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))'; }

# The drop zone: the program's 54 x 54 window named "Grabwire" (its balloons have that name too).
wait_zone() {
    for _ in $(seq 100); do
        for id in $(xdotool search --name '^Grabwire$' 2>/dev/null); do
            if xwininfo -id "$id" 2>/dev/null | grep -q 'Width: 54$'; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "the drop zone never appeared"
}
zone_viewable() { xwininfo -id "$zone" 2>/dev/null | grep -q IsViewable; }
wait_zone_shown() {
    for _ in $(seq 100); do zone_viewable && return 0; sleep 0.1; done
    fail "the drop zone is not shown"
}
wait_zone_hidden() {
    for _ in $(seq 100); do zone_viewable || return 0; sleep 0.1; done
    fail "the drop zone is still shown"
}

# window_of_width PATTERN: a shown window of the program whose width matches PATTERN (an
# extended regular expression; the program's dialogs and menu share the window class and are
# told apart by their size); nothing when there is none.
window_of_width() {
    xdotool search --onlyvisible --class '^grabwire$' 2>/dev/null | while read -r id; do
        xwininfo -id "$id" | grep -Eq "Width: $1\$" && echo "$id"; done | head -n 1 || true
}
# wait_window_of_width PATTERN WHAT: waits (up to 10 s) for such a window and prints its id.
wait_window_of_width() {
    local id=""
    for _ in $(seq 100); do
        id=$(window_of_width "$1")
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
    fail "no $2 appeared"
}

# The settings window opens at every start without a signed-in account (taking over older
# settings first). close_start_settings waits for it (550 wide) and closes it with Esc, as a
# user who does not want to sign in does.
close_start_settings() {
    local id
    id=$(wait_window_of_width 550 "settings window")
    for _ in $(seq 50); do
        xdotool windowfocus --sync "$id" 2>/dev/null || true
        xdotool key --clearmodifiers Escape
        for _ in $(seq 10); do
            [ -z "$(window_of_width 550)" ] && return 0
            sleep 0.1
        done
    done
    fail "the settings window did not close on Esc"
}

#!/usr/bin/env bash
# System-wide hotkeys on a real X screen: its own Xvfb, xdotool as the keyboard, and two driver
# processes competing for the same combinations, as two programs would.
# Usage: hotkeys_e2e.sh <path to hotkey_driver>
set -euo pipefail
driver="$1"

source "$(dirname "$0")/desktop_session.sh"
desktop_start 1280x800

fail() {
    echo "FAIL: $*" >&2
    for name in first second; do sed "s/^/$name: /" "$root/$name.out" >&2 2>/dev/null || true; done
    exit 1
}
# start_driver NAME: a driver taking its commands from the pipe $root/NAME.in.
start_driver() {
    mkfifo "$root/$1.in"
    "$driver" <"$root/$1.in" >"$root/$1.out" 2>"$root/$1.err" &
    pids+=($!)
    eval "pid_$1=$!"
    # Held open for writing, so the driver's input stays open between commands.
    eval "exec {fd_$1}>\"$root/$1.in\""
}
send() {
    local fd="fd_$1"
    echo "$2" >&"${!fd}"
}
count() { grep -cxF -- "$2" "$root/$1.out" 2>/dev/null || true; }
# Waits (up to 10 s) until the driver has printed that line N times (default once).
wait_line() {
    for _ in $(seq 100); do
        [ "$(count "$1" "$2")" -ge "${3:-1}" ] && return 0
        sleep 0.1
    done
    fail "$1 never printed \"$2\" (${3:-1} times)"
}
expect() {
    send "$1" "$2"
    wait_line "$1" "$3"
}
# Presses keys, then the marker hotkey 9 (Ctrl+F12), and waits for the marker: every hotkey the
# keys pressed has been reported by then.
press() {
    local markers
    markers=$(($(count first "pressed 9") + 1))
    # shellcheck disable=SC2086
    xdotool key $1 key ctrl+F12
    wait_line first "pressed 9" "$markers"
}

start_driver first
expect first "register 1 2113" "registered 1"   # Win+A
expect first "register 2 3137" "registered 2"   # Shift+Win+A
expect first "register 3 624" "registered 3"    # Ctrl+F1
expect first "register 4 2392" "registered 4"   # Alt+Win+X
expect first "register 9 635" "registered 9"    # Ctrl+F12, the marker
# The same combination under a second identifier is refused.
expect first "register 7 2113" "refused 7"
# A key this keyboard cannot type with the named virtual-key code.
expect first "register 8 2303" "refused 8"

press "super+a"
[ "$(count first "pressed 1")" = 1 ] || fail "Win+A"
press "shift+super+a ctrl+F1 alt+super+x"
[ "$(count first "pressed 1")" = 1 ] || fail "Shift+Win+A also counted as Win+A"
[ "$(count first "pressed 2")" = 1 ] || fail "Shift+Win+A"
[ "$(count first "pressed 3")" = 1 ] || fail "Ctrl+F1"
[ "$(count first "pressed 4")" = 1 ] || fail "Alt+Win+X"
# Keys without their modifiers, or with others, are no hotkey.
press "a F1 ctrl+a ctrl+super+a"
[ "$(count first "pressed 1")" = 1 ] || fail "a key without the Win modifier counted"
echo "ok: registered hotkeys report their presses, and only theirs"

# Caps Lock and Num Lock do not matter.
xdotool key Caps_Lock
press "super+a"
xdotool key Caps_Lock Num_Lock
press "super+a"
xdotool key Num_Lock
[ "$(count first "pressed 1")" = 3 ] || fail "Win+A with Caps Lock or Num Lock"
echo "ok: Caps Lock and Num Lock do not matter"

# A second program cannot take a combination the first holds, but gets it once given back.
start_driver second
expect second "register 1 2113" "refused 1"
expect second "register 5 2369" "registered 5"  # Alt+Win+A
expect first "unregister 1" "unregistered 1"
expect first "unregister 1" "unknown 1"
expect second "register 1 2113" "registered 1"
press "super+a"
wait_line second "pressed 1"
[ "$(count first "pressed 1")" = 3 ] || fail "an unregistered hotkey still reported"
echo "ok: a held combination is refused to another program and passes on when given back"

# Grabs end with their program.
exec {fd_second}>&-
wait "$pid_second" || fail "the second driver failed"
send first "register 1 2113"
wait_line first "registered 1" 2
press "super+a"
[ "$(count first "pressed 1")" = 4 ] || fail "the first driver did not get Win+A back"
echo "ok: the grabs end with the program that held them"

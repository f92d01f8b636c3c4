#!/usr/bin/env bash
# shellcheck disable=SC2154 # root and pids come from the sourced session scripts
# The README's pictures: every window of the program in the light and the dark look, taken on a
# private desktop (its own Xvfb, openbox, the service stand-in) and written to docs/screenshots/.
# xdotool plays the user: the settings window of the first start, the files window, the capture
# overlay (a window lit under the pointer, then a selection with its bar), the edit window with
# annotations, the links window after the upload and the menu with its history.
#
# The bare X server has no desktop theme, so the desktop's palette is given to the program by
# GRABWIRE_DESKTOP_PALETTE=light|dark; the program then chooses its look from that palette as it
# does from a real desktop's. In the same run every shown window is audited
# (GRABWIRE_STYLE_AUDIT): a text smaller than the default size less one point or a label whose
# text does not fit its place is printed, and the script exits non-zero.
#
# Usage: scripts/screenshots.sh   (builds the program first; run from anywhere)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
out="$repo/docs/screenshots"
here="$repo/tests/e2e"

if [ -z "${GRABWIRE_SCREENSHOTS_NO_BUILD:-}" ]; then
    bash "$repo/scripts/build.sh" grabwire Capture
fi
mkdir -p "$out"
# The program runs from a copy, so a build started meanwhile cannot swap it mid-run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cp -r "$repo/build/bin/grabwire" "$repo/build/bin/libCapture.so" "$repo/build/bin/Lngs" "$work/bin/"
program="$work/bin/grabwire"
audit_all="$work/audit.txt"

# One look: a fresh desktop, a fresh program, every window in turn.
shoot_variant() (
    variant="$1"
    source "$here/desktop_session.sh"
    source "$here/program_session.sh"
    program_session_start 1280x800
    desktop_window_manager
    export GRABWIRE_DESKTOP_PALETTE="$variant" GRABWIRE_STYLE_AUDIT="$root/audit.txt"
    # The desktop's picture (a chart, made here, the same every run) and the files to publish.
    convert -size 1280x800 gradient:'#9ec9f0-#f7d9a8' \
        -fill '#ffffff' -draw 'roundrectangle 60,40 620,340 12,12' \
        -fill '#2f86d8' -draw 'rectangle 110,220 170,310' \
        -fill '#e25b4f' -draw 'rectangle 210,160 270,310' \
        -fill '#3c9a3c' -draw 'rectangle 310,100 370,310' \
        -fill '#f0a830' -draw 'rectangle 410,190 470,310' \
        -fill '#8a5cc7' -draw 'rectangle 510,130 570,310' \
        -stroke '#40464e' -strokewidth 2 -draw 'line 90,310 590,310' "$root/desktop.png"
    # (display answers 1 even when the background is set.)
    display -window root "$root/desktop.png" || true
    convert "$root/desktop.png" -crop 560x300+60+40 +repage "$root/chart.png"
    printf 'Notes for the meeting\n' >"$root/notes.txt"

    shot_window() { # shot_window ID NAME
        sleep 0.6 # the window's first paint and the window manager's frame
        import -window "$1" "$out/$2-$variant.png"
        echo "wrote docs/screenshots/$2-$variant.png"
    }
    shot_screen() {
        sleep 0.4
        import -window root "$out/$1-$variant.png"
        echo "wrote docs/screenshots/$1-$variant.png"
    }

    "$program" &
    pids+=($!)
    wait_log_count "Event loop running" 1
    # The settings window of a first start.
    settings_window=$(wait_window_of_width 550 "settings window")
    shot_window "$settings_window" settings
    close_start_settings

    # The files window with a picture and a text file.
    "$program" --files "$root/chart.png" "$root/notes.txt"
    files_window=$(wait_window "Grabwire \(1\)")
    shot_window "$files_window" files
    # Out of the chart's way for the capture.
    xdotool windowmove "$files_window" 660 380

    # The overlay: the files window lit under the pointer, then the chart selected, with its bar.
    "$program" --region &
    wait_window "Grabwire capture" >/dev/null
    xdotool mousemove 900 560
    shot_screen overlay-pick
    xdotool mousemove 60 40 mousedown 1 mousemove 300 200 mousemove 620 340 mouseup 1
    xdotool mousemove 580 330
    shot_screen overlay
    xdotool key Return
    wait_gone "Grabwire capture"
    edit_window=$(wait_window "Grabwire \(2\)")
    # The files window has had its picture.
    xdotool windowactivate --sync "$files_window" 2>/dev/null || true
    xdotool key Escape
    wait_gone "Grabwire \(1\)"

    # The edit window with an arrow, a frame and two numbers drawn on the picture. Its tools sit
    # in the title bar from x = 134, 40 pixels apart: arrow 3, number 6, rectangle 8.
    sleep 0.5
    xdotool windowactivate --sync "$edit_window" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$edit_window")"
    wx=$X wy=$Y
    px=$((X + WIDTH / 2)) py=$((Y + (HEIGHT + 55 - 85) / 2))
    tool() { xdotool mousemove $((wx + 134 + 40 * $1)) $((wy + 28)) click 1; sleep 0.3; }
    drag() { xdotool mousemove "$1" "$2" mousedown 1 mousemove $(((${1} + ${3}) / 2)) \
        $(((${2} + ${4}) / 2)) mousemove "$3" "$4" mouseup 1; sleep 0.2; }
    tool 8
    drag $((px - 40)) $((py - 90)) $((px + 30)) $((py + 130))
    tool 3
    drag $((px - 220)) $((py - 120)) $((px - 50)) $((py - 40))
    tool 6
    xdotool mousemove $((px + 60)) $((py - 40)) click 1
    sleep 0.2
    xdotool mousemove $((px + 160)) $((py - 10)) click 1
    xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 140))
    shot_window "$edit_window" edit

    # Sent: the links window of the upload.
    xdotool key ctrl+Return
    links_window=$(wait_window Links)
    shot_window "$links_window" links
    xdotool windowactivate --sync "$links_window" 2>/dev/null || true
    xdotool key Escape
    wait_gone Links

    # The menu from the drop zone, with the upload in its history.
    zone=$(wait_zone)
    eval "$(xdotool getwindowgeometry --shell "$zone")"
    xdotool mousemove $((X + 20)) $((Y + 30)) click 3
    menu_window=$(wait_window_of_width 340 "menu")
    shot_window "$menu_window" menu
    xdotool key Escape

    sleep 0.5
    cat "$root/audit.txt" 2>/dev/null | sed "s/^/$variant: /" >>"$audit_all" || true
)

for variant in light dark; do
    shoot_variant "$variant"
done

faults=$(grep -v ': shown$' "$audit_all" | sort -u || true)
windows=$(grep -c ': shown$' "$audit_all" || true)
if [ -n "$faults" ]; then
    echo "FAIL: text below the minimum size or clipped:" >&2
    echo "$faults" >&2
    exit 1
fi
echo "ok: $windows windows shown, no text below the minimum size or clipped"

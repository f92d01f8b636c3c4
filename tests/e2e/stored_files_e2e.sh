#!/usr/bin/env bash
# What the user keeps on disk survives what goes wrong around it (Xvfb with openbox, the
# program, the service stand-in): a damaged settings file is kept aside and told in a balloon,
# the program runs on its defaults and stores them in a new file at the end; the temporary files
# of a killed run are gone after the next start; the program's folders and files are the user's
# alone under a permissive umask; a FIFO given to send is refused by its own name while the
# program goes on; two termination signals in a row (as GNU timeout sends them) still end with the
# settings stored; a file name that is not UTF-8 and a link are sent with what they hold.
# Usage: stored_files_e2e.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/desktop_session.sh"
source "$here/program_session.sh"
program_session_start
desktop_window_manager

folder="$XDG_CONFIG_HOME/Grabwire"
mkdir -p "$folder/Temp"
# A file cut short in the middle of its first section.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<GrabwireConfig Version="2">\n <General Lang' \
    >"$settings"
cp "$settings" "$root/damaged.cfg"
stale="$folder/Temp/{0f8fad5b-d9cb-469f-a165-70867728950e}.zip"
printf 'the files of a killed upload' >"$stale"
touch -d '1 hour ago' "$stale"
printf 'mine' >"$folder/Temp/notes.txt"

mode_of() { stat -c %a "$1"; }

umask 000
"$program" &
running=$!
pids+=("$running")
zone=$(wait_zone)
close_start_settings
wait_log_count "Balloon: Grabwire: The settings file could not be read" 1
aside=$(ls "$folder"/Grabwire.cfg.bad-* 2>/dev/null | head -n 1)
[ -n "$aside" ] || fail "the damaged settings file was not kept"
cmp -s "$aside" "$root/damaged.cfg" || fail "the kept settings file differs from the damaged one"
echo "ok: the damaged settings file is kept as $(basename "$aside") and the user is told"

[ ! -e "$stale" ] || fail "the stale temporary file of a killed run is still there"
[ -f "$folder/Temp/notes.txt" ] || fail "a file the program did not make was removed"
wait_log_count "Removed 1 stale temporary files" 1
echo "ok: the killed run's temporary file is gone, other files stay"

for path in "$folder" "$folder/Temp" "$folder/History"; do
    [ "$(mode_of "$path")" = 700 ] || fail "$path has mode $(mode_of "$path"), not 700"
done
for log in $log_glob; do
    [ "$(mode_of "$log")" = 600 ] || fail "$log has mode $(mode_of "$log"), not 600"
done
echo "ok: the program's folders are 700 and its log 600 under umask 000"

# A FIFO sent from the files window: refused by its name, nothing uploaded, the program goes on.
mkfifo "$root/pipe"
"$program" "$root/pipe"
window=$(wait_window "Grabwire \(1\)")
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key ctrl+Return
wait_log_count "Cannot send \"$root/pipe\": it is not a file or a folder" 1
[ "$(upload_count)" = 0 ] || fail "something was uploaded"
echo "ok: a FIFO is refused by its own name and nothing is sent"

# A name the program cannot write as text, and a link: both are sent with what they hold.
latin1="$root/caf"$'\xe9'".txt"
printf 'a Latin-1 name\n' >"$latin1"
printf 'what the link points to\n' >"$root/target.txt"
ln -s "$root/target.txt" "$root/link.txt"
"$program" "$latin1" "$root/link.txt"
window=$(wait_window "Grabwire \(2\)")
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key ctrl+Return
wait_log_count "TWebOperation.UploadFile.Response" 1
code=$(grep -ao '<code>[^<]*</code>' $log_glob | tail -n 1 | sed 's/<[^>]*>//g')
[ -n "$code" ] || fail "no code in the answer"
curl -sf -o "$root/archive.zip" "http://$GRABWIRE_SERVICE_HOST/f/$code" || fail "cannot fetch /f/$code"
python3 - "$root/archive.zip" <<'PY' || fail "archive contents"
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
got = {name: archive.read(name) for name in archive.namelist()}
expected = {"caf\ufffd.txt": b"a Latin-1 name\n", "link.txt": b"what the link points to\n"}
if got != expected:
    sys.exit("archive holds %r, expected %r" % (got, expected))
PY
echo "ok: a name that is not UTF-8 and a link are sent with their contents"

# Two signals in a row: the program still ends in order and stores the settings.
kill -TERM "$running"
kill -TERM "$running" 2>/dev/null || true
status=0
wait "$running" || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status after two SIGTERMs"
grep -q '<GrabwireConfig' "$settings" || fail "the settings were not stored at the end"
[ "$(mode_of "$settings")" = 600 ] || fail "the settings file has mode $(mode_of "$settings")"
cmp -s "$aside" "$root/damaged.cfg" || fail "the kept settings file was written over"
echo "ok: two SIGTERMs end the program in order, with new settings and the damaged file kept"

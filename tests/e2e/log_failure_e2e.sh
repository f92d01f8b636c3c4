#!/usr/bin/env bash
# The program with a log it cannot write: it starts, uploads and ends as always, and standard
# error tells once per run that the log stopped.
#   devfull  the day's log file is a link to /dev/full from the start
#   tmpfs    the day's log file lies on a small file system of its own, which fills up while the
#            program runs, just before an upload (needs root to mount it; skipped otherwise)
# Usage: log_failure_e2e.sh <path to grabwire> devfull|tmpfs
set -euo pipefail
program="$1"
mode="$2"
here="$(cd "$(dirname "$0")" && pwd)"

root=$(mktemp -d)
running=""
mounted=""
cleanup() {
    [ -n "$running" ] && kill -KILL "$running" 2>/dev/null || true
    [ -n "${GRABWIRE_STUB_PID:-}" ] && kill "$GRABWIRE_STUB_PID" 2>/dev/null || true
    [ -n "$mounted" ] && umount -l "$mounted" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/run"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
data="$XDG_CONFIG_HOME/Grabwire"
mkdir -p "$data"
settings="$data/Grabwire.cfg"
day_log="$data/Grabwire.log_$(date +%Y_%m_%d).log"

case "$mode" in
    devfull)
        ln -s /dev/full "$day_log"
        ;;
    tmpfs)
        small="$root/small"
        mkdir "$small"
        if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=64k tmpfs "$small" 2>/dev/null; then
            echo "SKIP: no tmpfs can be mounted here (the test needs root)"
            exit 77
        fi
        mounted="$small"
        ln -s "$small/Grabwire.log" "$day_log"
        ;;
    *) echo "unknown mode: $mode" >&2; exit 2 ;;
esac

eval "$(bash "$here/../../tools/service-stub/start.sh" --exit-with $$)"

fail() { echo "FAIL: $*" >&2; cat "$root"/stderr* >&2 2>/dev/null || true; exit 1; }
stub() { curl -sf "http://$GRABWIRE_SERVICE_HOST$1"; }
upload_count() { stub /_stub/uploads | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))'; }
# The program listens for other instances once its windows are up.
wait_started() {
    for _ in $(seq 300); do
        [ -S "$XDG_RUNTIME_DIR/Grabwire.sock" ] && return 0
        kill -0 "$running" 2>/dev/null || fail "the program ended at start"
        sleep 0.1
    done
    fail "the program never got going"
}
# stop RUN: SIGTERM ends the program cleanly; standard error holds at most one line about the
# log (exactly one where the log was unwritable from the start).
stop() {
    kill -TERM "$running"
    wait "$running" || fail "run $1 ended with exit code $?"
    running=""
    told=$(grep -c "cannot write the log" "$root/stderr$1" || true)
    echo "run $1: $told line(s) about the log on standard error"
    [ "$told" -le 1 ] || fail "run $1 told about the log $told times"
}

# A first run writes the settings; the user then turns InstantUpload on.
"$program" 2>"$root/stderr1" &
running=$!
wait_started
stop 1
if [ "$mode" = devfull ]; then
    [ "$told" = 1 ] || fail "no line about the unwritable log"
fi
grep -q 'InstantUpload="False"' "$settings" || fail "no InstantUpload setting written"
sed -i 's/InstantUpload="False"/InstantUpload="True"/' "$settings"

"$program" 2>"$root/stderr2" &
running=$!
wait_started
if [ "$mode" = tmpfs ]; then
    grep -qF "Event loop running" "$day_log" || fail "the log on the small file system is not written"
    dd if=/dev/zero of="$small/filler" bs=4k 2>/dev/null || true
    # Blank lines fill what is left of the log's last block, so its next line finds no room.
    while printf '%200s\r\n' '' >>"$small/Grabwire.log" 2>/dev/null; do :; done
    df -k "$small" | tail -n 1
fi

# Another instance hands two files on; they are packed and sent while the log cannot be written.
mkdir "$root/files"
printf 'first file\n' >"$root/files/first.txt"
head -c 20000 /dev/urandom >"$root/files/second.bin"
"$program" "$root/files/first.txt" "$root/files/second.bin" 2>>"$root/stderr-forward"
for _ in $(seq 300); do
    [ "$(upload_count)" -ge 1 ] && break
    kill -0 "$running" 2>/dev/null || fail "the program ended during the upload"
    sleep 0.1
done
[ "$(upload_count)" = 1 ] || fail "the upload never reached the service"
# The upload completes: it is recorded in the history, which the program writes at its end.
stop 2
[ "$told" = 1 ] || fail "no line about the log that could not be written"
grep -q '_Arch.png' "$data/History/UploadHistory.xml" || fail "the upload is not in the history"
if [ "$mode" = tmpfs ]; then
    ! grep -qF "TWebOperation.UploadFile.Response" "$day_log" || fail "a line was written on a full disk"
fi
echo "PASS"

#!/usr/bin/env bash
# Starts the program twice, the second time with two file paths: the second process must end
# within a second, the first must keep running and log both paths, and SIGTERM must end it
# cleanly. Usage: single_instance.sh <path to grabwire>
set -euo pipefail
program="$1"

root=$(mktemp -d)
first=""
cleanup() {
    [ -n "$first" ] && kill -KILL "$first" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/run"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
log_glob="$XDG_CONFIG_HOME/Grabwire/Grabwire.log_*.log"

fail() { echo "FAIL: $*" >&2; cat $log_glob >&2 2>/dev/null || true; exit 1; }
log_has() { grep -qF -- "$1" $log_glob 2>/dev/null; }
wait_for_log() {
    for _ in $(seq 100); do log_has "$1" && return 0; sleep 0.1; done
    fail "log never showed: $1"
}
now_ms() { date +%s%3N; }

"$program" &
first=$!
wait_for_log "Event loop running"

file1="$root/first file.png"
file2="$root/second.txt"
touch "$file1" "$file2"

start=$(now_ms)
"$program" "$file1" "$file2"
elapsed=$(( $(now_ms) - start ))
[ "$elapsed" -lt 1000 ] || fail "second instance took ${elapsed} ms"
kill -0 "$first" 2>/dev/null || fail "first instance is gone"

wait_for_log "Forwarded file: \"$file1\""
wait_for_log "Forwarded file: \"$file2\""
[ ! -e "$XDG_CONFIG_HOME/Grabwire/Temp/SendtTo.txt" ] || fail "forwarded-arguments file left behind"

# A path relative to the second instance's folder reaches the first one as that same file.
mkdir "$root/sub"
touch "$root/sub/third file.txt"
(cd "$root/sub" && "$program" "third file.txt")
wait_for_log "Forwarded file: \"$root/sub/third file.txt\""

# --version answers by itself and leaves the running instance alone.
"$program" --version | grep -qE '^Grabwire [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$' || fail "--version"
[ ! -e "$XDG_CONFIG_HOME/Grabwire/Temp/SendtTo.txt" ] || fail "--version forwarded arguments"

kill -TERM "$first"
wait "$first" || fail "exit code $? after SIGTERM"
first=""
last=$(grep -a 'Log Finished' $log_glob | tail -n 1)
[ -n "$last" ] || fail "no Log Finished line"
tail -c 200 $log_glob | tr -d '\r' | tail -n 3 | head -n 1 | grep -q -- '---------- Log Finished: ' \
    || fail "log does not end with the Log Finished line"

# A first instance started with a file publishes it once its event loop runs; SIGINT ends it.
"$program" "$file2" &
first=$!
wait_for_log "Shutting down"   # from the first run
for _ in $(seq 100); do
    [ "$(grep -c -F "Forwarded file: \"$file2\"" $log_glob)" -ge 2 ] && break
    sleep 0.1
done
[ "$(grep -c -F "Forwarded file: \"$file2\"" $log_glob)" -ge 2 ] || fail "first-instance argument"
kill -INT "$first"
wait "$first" || fail "exit code $? after SIGINT"
first=""
echo "PASS"

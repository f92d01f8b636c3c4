#!/usr/bin/env bash
# The program started with two file paths and InstantUpload on: both files reach the service
# stand-in as one archive, and the link leads to an archive holding exactly those two files. A
# start with an account and nothing to send runs its queries in a helper process and never loads
# libcurl.
# Usage: program_upload.sh <path to grabwire>
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"

root=$(mktemp -d)
running=""
cleanup() {
    [ -n "$running" ] && kill -KILL "$running" 2>/dev/null || true
    [ -n "${GRABWIRE_STUB_PID:-}" ] && kill "$GRABWIRE_STUB_PID" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/run"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
eval "$(bash "$here/../../tools/service-stub/start.sh" --exit-with $$)"
settings="$XDG_CONFIG_HOME/Grabwire/Grabwire.cfg"
log_glob="$XDG_CONFIG_HOME/Grabwire/Grabwire.log_*.log"

fail() { echo "FAIL: $*" >&2; cat $log_glob >&2 2>/dev/null || true; exit 1; }
stub() { curl -sf "http://$GRABWIRE_SERVICE_HOST$1"; }
wait_for_log() {
    for _ in $(seq 300); do grep -qF -- "$1" $log_glob 2>/dev/null && return 0; sleep 0.1; done
    fail "log never showed: $1"
}

# A first run writes the settings; the user then turns InstantUpload on.
"$program" &
running=$!
wait_for_log "Event loop running"
kill -TERM "$running"
wait "$running" || fail "first run ended with $?"
running=""
grep -q 'InstantUpload="False"' "$settings" || fail "no InstantUpload setting written"
sed -i 's/InstantUpload="False"/InstantUpload="True"/' "$settings"

mkdir "$root/files"
printf 'first file\n' >"$root/files/first file.txt"
head -c 20000 /dev/urandom >"$root/files/second.bin"
"$program" "$root/files/first file.txt" "$root/files/second.bin" &
running=$!
wait_for_log "TWebOperation.UploadFile.Response"

stub "/_stub/uploads" >"$root/uploads.json"
python3 - "$root/uploads.json" <<'EOF' || fail "upload record"
import json, sys
forms = json.load(open(sys.argv[1]))
if len(forms) != 1:
    sys.exit("%d uploads, expected one" % len(forms))
fields = {f["name"]: f.get("value") for f in forms[0]["fields"]}
if not (fields.get("orig_file") or "").endswith(".zip"):
    sys.exit("not an archive: %r" % fields.get("orig_file"))
EOF

# The upload ran in the program itself: the transfer libraries are loaded now.
grep -q 'libcurl' "/proc/$running/maps" || fail "the upload ran without libcurl in the program"

# The archive behind the link holds both files, byte for byte.
code=$(grep -ao '<code>[^<]*</code>' $log_glob | tail -n 1 | sed 's/<[^>]*>//g')
[ -n "$code" ] || fail "no code in the answer"
curl -sf -o "$root/archive.zip" "http://$GRABWIRE_SERVICE_HOST/f/$code" || fail "cannot fetch /f/$code"
python3 - "$root/archive.zip" "$root/files" <<'EOF' || fail "archive contents"
import os, sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = sorted(archive.namelist())
expected = sorted(os.listdir(sys.argv[2]))
if names != expected:
    sys.exit("archive holds %r, expected %r" % (names, expected))
for name in names:
    if archive.read(name) != open(os.path.join(sys.argv[2], name), "rb").read():
        sys.exit("%s differs" % name)
EOF

kill -TERM "$running"
wait "$running" || fail "exit code $? after SIGTERM"
running=""

# A start with an account and nothing to send: the folders query nobody waits for runs in a
# helper process, and the program, waiting in the tray, never loads the transfer libraries.
sed -i 's/<GrabwireUser Active="False" User=""/<GrabwireUser Active="True" User="74657374"/' "$settings"
grep -q '<GrabwireUser Active="True"' "$settings" || fail "the account could not be marked active"
folders_before=$(cat $log_glob | grep -ac "TGetFoldersOperation.DoExecute.sResponse" || true)
"$program" &
running=$!
for _ in $(seq 300); do
    [ "$(cat $log_glob | grep -ac "TGetFoldersOperation.DoExecute.sResponse" || true)" -gt "$folders_before" ] && break
    sleep 0.1
done
[ "$(cat $log_glob | grep -ac "TGetFoldersOperation.DoExecute.sResponse" || true)" -gt "$folders_before" ] \
    || fail "the folders query of the start never answered"
if grep -q 'libcurl' "/proc/$running/maps"; then
    fail "the program loaded libcurl for the queries at its start"
fi
kill -TERM "$running"
wait "$running" || fail "exit code $? after SIGTERM"
running=""
echo "PASS"

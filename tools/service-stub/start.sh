#!/usr/bin/env bash
# Starts the service stand-in in the background and prints the shell lines that point the
# program at it. Use:  stub_env="$(bash tools/service-stub/start.sh [--exit-with PID] [options])"
#                      eval "$stub_env"
# Every option goes to service_stub.py. Exports GRABWIRE_SERVICE_HOST, GRABWIRE_SERVICE_GUEST,
# GRABWIRE_SERVICE_FTP_USER, GRABWIRE_SERVICE_FTP_PASSWORD, plus GRABWIRE_STUB_PID (stop it
# with kill) and GRABWIRE_STUB_FTP (the plain FTP port for users' own servers).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ports_file="$(mktemp "${TMPDIR:-/tmp}/grabwire-stub.XXXXXX")"
rm -f "$ports_file"   # the stand-in writes it once it listens

# stdout stays free for the export lines; the stand-in's messages go to our stderr.
/usr/bin/python3 "$here/service_stub.py" --ports-file "$ports_file" "$@" </dev/null >/dev/null &
pid=$!

for _ in $(seq 1 400); do   # up to 20 s on a busy machine
    if [ -s "$ports_file" ]; then break; fi
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" || true
        echo "start.sh: the service stand-in did not start" >&2
        exit 1
    fi
    sleep 0.05
done
if [ ! -s "$ports_file" ]; then
    kill "$pid" 2>/dev/null || true
    echo "start.sh: the service stand-in did not become ready" >&2
    exit 1
fi

line="$(cat "$ports_file")"
value() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $line"; }
printf 'export GRABWIRE_SERVICE_HOST=%q\n' "$(value host)"
printf 'export GRABWIRE_SERVICE_GUEST=%q\n' "$(value guest)"
printf 'export GRABWIRE_SERVICE_FTP_USER=%q\n' "$(value ftp_user)"
printf 'export GRABWIRE_SERVICE_FTP_PASSWORD=%q\n' "$(value ftp_password)"
printf 'export GRABWIRE_STUB_FTP=%q\n' "$(value ftp)"
printf 'export GRABWIRE_STUB_PID=%q\n' "$pid"

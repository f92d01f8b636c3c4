#!/usr/bin/env bash
# Installs what is missing, builds and starts Grabwire. Arguments go to the program.
# Unless GRABWIRE_SERVICE_HOST already names a service, the program talks to the local stand-in
# of the sharing service, which this script starts and which stops with the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh grabwire
if [ -z "${GRABWIRE_SERVICE_HOST:-}" ]; then
    # exec below keeps this process id, so the stand-in follows the program's end.
    stub_env="$(bash tools/service-stub/start.sh --exit-with $$)"
    eval "$stub_env"
fi
exec build/bin/grabwire "$@"

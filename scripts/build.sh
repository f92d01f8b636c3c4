#!/usr/bin/env bash
# Configures and builds Grabwire. Usage: scripts/build.sh [--sanitize=thread|address] [target...]
# The build folder is build/ (build-tsan/, build-asan/ for sanitizer builds). Builds are
# serialised through a lock file, as the machine has two cores and several builds at once
# would only slow each other down.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
targets=()
for arg in "$@"; do
    case "$arg" in
        --sanitize=*) sanitize="${arg#--sanitize=}" ;;
        *) targets+=("$arg") ;;
    esac
done

case "$sanitize" in
    "") dir=build ;;
    thread) dir=build-tsan ;;
    address) dir=build-asan ;;
    *) echo "unknown sanitizer: $sanitize" >&2; exit 2 ;;
esac

exec 9>/tmp/grabwire-build.lock
flock 9
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRABWIRE_SANITIZE="$sanitize"
fi
cmake --build "$dir" -- "${targets[@]}"

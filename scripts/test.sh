#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Extra arguments go to ctest
# (for example -L unit). With --sanitize=thread|address the sanitizer build is tested instead.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize_arg=()
ctest_args=()
for arg in "$@"; do
    case "$arg" in
        --sanitize=*) sanitize_arg=("$arg") ;;
        *) ctest_args+=("$arg") ;;
    esac
done

bash scripts/install-deps.sh
bash scripts/build.sh "${sanitize_arg[@]}"

case "${sanitize_arg[*]:-}" in
    --sanitize=thread) dir=build-tsan ;;
    --sanitize=address) dir=build-asan ;;
    *) dir=build ;;
esac
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp}"
ctest --test-dir "$dir" --output-on-failure -j2 "${ctest_args[@]}"

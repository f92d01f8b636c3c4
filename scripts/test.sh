#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Extra arguments go to ctest.
# With --sanitize=thread|address the sanitizer build is tested instead. With --labels=a,b only
# the test executables of those labels are built and only their tests run (for example
# --sanitize=address --labels=unit,gui).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize_arg=()
targets=()
ctest_args=()
for arg in "$@"; do
    case "$arg" in
        --sanitize=*) sanitize_arg=("$arg") ;;
        --labels=*)
            IFS=, read -r -a labels <<<"${arg#--labels=}"
            for label in "${labels[@]}"; do targets+=("grabwire_tests_$label"); done
            ctest_args+=(-L "^($(IFS='|'; echo "${labels[*]}"))\$")
            ;;
        *) ctest_args+=("$arg") ;;
    esac
done

bash scripts/install-deps.sh
bash scripts/build.sh "${sanitize_arg[@]}" "${targets[@]}"

case "${sanitize_arg[*]:-}" in
    --sanitize=thread) dir=build-tsan ;;
    --sanitize=address) dir=build-asan ;;
    *) dir=build ;;
esac
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp}"
# Leaks inside the libraries under us (fontconfig, Qt, X) are listed in lsan.supp; undefined
# behaviour fails the test like a memory error.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1 print_stacktrace=1}"
ctest --test-dir "$dir" --output-on-failure -j2 "${ctest_args[@]}"

#!/usr/bin/env bash
# Builds and runs one fuzz target of tests/fuzz with libFuzzer (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/.
#   scripts/fuzz.sh TARGET SECONDS [OPTION...]
#                                    runs TARGET for SECONDS on a copy of its corpus; the
#                                    options go to libFuzzer (-fork=1 -ignore_ooms=1 goes on
#                                    past a known out-of-memory finding, for one)
#   scripts/fuzz.sh --list           lists the targets
#   scripts/fuzz.sh --build          builds every target
# New inputs and any crash go to a scratch folder (printed at the end), never into the
# repository; a crash worth keeping is minimised and copied into tests/fuzz/corpus/TARGET/ by
# hand, where the ordinary build replays it as a test. The build takes the lock of
# scripts/build.sh; the run does not, and runs at the lowest priority.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Target and the longest input it is given: about the size a real file or answer of its kind
# has, so the fuzzer spends its time on structure rather than on length.
targets=(
    settings_file:16384
    history_file:16384
    answer_upload:8192
    answer_folders:4096
    answer_promo:8192
    answer_version:2048
    answer_social_login:2048
    language_file:16384
    forwarded_arguments:4096
    datetime_text:64
    format_patterns:512
    legacy_settings:4096
    service_ini:2048
)

usage() {
    echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer option...] | --list | --build" >&2
    exit 2
}

max_len_of() {
    local entry
    for entry in "${targets[@]}"; do
        if [ "${entry%%:*}" = "$1" ]; then
            echo "${entry#*:}"
            return 0
        fi
    done
    return 1
}

# The warnings are the ordinary build's to enforce: a warning only clang gives must not keep
# the readers from being fuzzed.
build() {
    exec 9>/tmp/grabwire-build.lock
    flock 9
    if [ ! -f build-fuzz/build.ninja ]; then
        CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRABWIRE_FUZZ=ON -DGRABWIRE_BUILD_BENCH=OFF \
            -DGRABWIRE_WERROR=OFF
    fi
    cmake --build build-fuzz -- "$@"
    exec 9>&-
}

case "${1:-}" in
    --list)
        for entry in "${targets[@]}"; do echo "${entry%%:*}"; done
        exit 0
        ;;
    --build)
        build grabwire_fuzz_targets
        exit 0
        ;;
    "" | -*) usage ;;
esac
[ $# -ge 2 ] || usage
target=$1
seconds=$2
shift 2
max_len=$(max_len_of "$target") || { echo "unknown target: $target (see --list)" >&2; exit 2; }
[[ "$seconds" =~ ^[0-9]+$ ]] || usage

build "fuzz_$target"

scratch=$(mktemp -d "/tmp/grabwire-fuzz-$target-XXXXXX")
mkdir -p "$scratch/corpus" "$scratch/artifacts"
# The files the targets write and read each run go to memory where it can be had: every save
# of the program syncs its file, which on a disk would cost more than the rest of the run.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    files=$(mktemp -d "/dev/shm/grabwire-fuzz-$target-XXXXXX")
else
    files="$scratch/tmp"
    mkdir -p "$files"
fi
trap 'rm -rf "$files"' EXIT
cp -r "tests/fuzz/corpus/$target/." "$scratch/corpus/"
echo "fuzz: $target for ${seconds}s, max_len $max_len, scratch $scratch"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
status=0
TMPDIR="$files" nice -n 19 "build-fuzz/bin/fuzz_$target" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$scratch/artifacts/" "$@" "$scratch/corpus" \
    2>&1 | tee "$scratch/fuzz.log" || status=$?

echo "fuzz: corpus $(find "$scratch/corpus" -type f | wc -l) inputs, findings:" \
    "$(find "$scratch/artifacts" -type f | wc -l) (in $scratch/artifacts)"
exit "$status"

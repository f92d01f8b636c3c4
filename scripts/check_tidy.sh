#!/usr/bin/env bash
# Runs clang-tidy with the root .clang-tidy on the program's sources and fails on any finding.
# Usage: scripts/check_tidy.sh [file.cpp...]   (default: every .cpp under src/)
# Needs the compile database of a configured build (build/compile_commands.json, or the folder
# named by TIDY_BUILD_DIR); scripts/build.sh writes it.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${TIDY_BUILD_DIR:-build}"
if [ ! -f "$build_dir/compile_commands.json" ]; then
    echo "check_tidy: no $build_dir/compile_commands.json; run scripts/build.sh first" >&2
    exit 2
fi
tidy="$(command -v clang-tidy-14 || command -v clang-tidy || true)"
if [ -z "$tidy" ]; then
    echo "check_tidy: clang-tidy is not installed (scripts/install-deps.sh installs it)" >&2
    exit 2
fi

if (($# > 0)); then
    candidates=("$@")
else
    mapfile -t candidates < <(git ls-files 'src/*.cpp')
fi
# Only files the build compiles have compile flags to check with: a file that is gone or not yet
# in the build is named and left out.
mapfile -t built < <(python3 -c '
import json, os, sys
print("\n".join(os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))))' \
    "$build_dir/compile_commands.json")
declare -A in_build=()
for f in "${built[@]}"; do in_build["$f"]=1; done
files=()
for f in "${candidates[@]}"; do
    if [ -f "$f" ] && [ -n "${in_build["$(realpath "$f")"]:-}" ]; then
        files+=("$f")
    else
        echo "check_tidy: skipping $f (not in $build_dir/compile_commands.json)" >&2
    fi
done
if ((${#files[@]} == 0)); then
    echo "check_tidy: no file to check" >&2
    exit 2
fi

# Each file's findings go to a log of its own, shown whole once all are done, so that the two
# parallel runs do not interleave their lines.
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
export tidy build_dir logs
tidy_one() {
    local log="$logs/$(printf '%s' "$1" | tr '/' '_').log"
    "$tidy" -p "$build_dir" --quiet "$1" >"$log" 2>&1 && { rm -f "$log"; return 0; }
    return 1
}
export -f tidy_one

status=0
printf '%s\0' "${files[@]}" | xargs -0 -n1 -P"$(nproc)" bash -c 'tidy_one "$0"' || status=1
if ((status != 0)); then
    for log in "$logs"/*.log; do
        grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' "$log" || true
    done
    echo "check_tidy: findings in $(ls "$logs" | wc -l) of ${#files[@]} files" >&2
    exit 1
fi
echo "check_tidy: ${#files[@]} files clean"

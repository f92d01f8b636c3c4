#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as the root .clang-format says; lists
# the files that are not and fails. Format them with: clang-format -i <file>
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

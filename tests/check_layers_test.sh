#!/usr/bin/env bash
# The layer check on small trees: an include down the layers passes, one up the layers and a
# source list that reaches into another folder fail, each named with its file and line.
# Usage: check_layers_test.sh <path to check_layers.py>
set -euo pipefail
check="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$root/src/UI" "$root/src/Logic" "$root/src/Utils" "$root/src/Intf"
printf '#include "Logic/Engine.h"\n#include "Utils/Utils.h"\n' >"$root/src/UI/Window.cpp"
printf '#include "Intf/Base.h"\n' >"$root/src/Utils/Utils.cpp"
printf '#include "Utils/Exceptions.h"\n' >"$root/src/Intf/Base.h"
printf 'target_sources(core PRIVATE Utils.cpp)\n' >"$root/src/Utils/CMakeLists.txt"
python3 "$check" "$root/src" >"$root/out" || fail "a sound tree was refused: $(cat "$root/out")"

printf '#include "Intf/Base.h"\n#include "UI/Window.h"\n' >"$root/src/Utils/Utils.cpp"
if python3 "$check" "$root/src" >"$root/out" 2>/dev/null; then fail "an include up the layers passed"; fi
grep -q 'Utils/Utils.cpp:2: Utils includes UI' "$root/out" || fail "not named: $(cat "$root/out")"

printf '#include "Intf/Base.h"\n' >"$root/src/Utils/Utils.cpp"
printf 'target_sources(core PRIVATE Utils.cpp ../Logic/Engine.cpp)\n' >"$root/src/Utils/CMakeLists.txt"
if python3 "$check" "$root/src" >"$root/out" 2>/dev/null; then fail "a foreign source passed"; fi
grep -q 'Utils/CMakeLists.txt:1: lists a file of another folder' "$root/out" \
    || fail "not named: $(cat "$root/out")"
echo PASS

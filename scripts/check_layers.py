#!/usr/bin/env python3
"""Checks that the code's folders stay layers: a file includes only headers of its own layer or
of the layers below it (UI, then Logic, then Classes and Platform, then Utils and Intf), and each
folder's CMakeLists.txt lists only its own files. Prints every offence; exits 1 when there is one.
Usage: check_layers.py [source folder]   (default: src next to this script's folder)"""
import os
import re
import sys

# The higher the number, the higher the layer; a layer may include its own and lower numbers.
LAYERS = {"Intf": 0, "Utils": 0, "Res": 0, "Classes": 1, "Platform": 1, "Logic": 2, "UI": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z]+)/')
# A path out of the folder in a CMakeLists.txt; the shared resources are not code.
OUTSIDE = re.compile(r'\.\./(?!.*\bRes/)')


def offences(source):
    found = []
    for folder, _, files in os.walk(source):
        relative = os.path.relpath(folder, source)
        layer = relative.split(os.sep)[0]
        for name in sorted(files):
            path = os.path.join(folder, name)
            if name == "CMakeLists.txt" and relative != ".":
                with open(path, encoding="utf-8") as text:
                    for number, line in enumerate(text, 1):
                        if OUTSIDE.search(line.split("#", 1)[0]):
                            found.append(f"{path}:{number}: lists a file of another folder")
            if layer not in LAYERS or not name.endswith((".h", ".cpp")):
                continue
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if match and LAYERS.get(match.group(1), -1) > LAYERS[layer]:
                        found.append(f"{path}:{number}: {layer} includes {match.group(1)}, "
                                     f"a higher layer: {line.strip()}")
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    found = offences(source)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) or source list(s) run up the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

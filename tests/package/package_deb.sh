#!/usr/bin/env bash
# The Debian package as a user gets it: cpack builds grabwire_<version>_amd64.deb from the build
# folder, lintian finds no error in it, and unpacked with dpkg-deb it holds the standard layout;
# the unpacked program finds its capture library and language files (--version), and a capture
# runs through the unpacked capture library (an offscreen test).
# Usage: package_deb.sh <build folder> <test_packaged_capture>
set -euo pipefail
build=$1
capture_test=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian appstreamcli desktop-file-validate python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
[ -x "$build/bin/grabwire" ] && [ -f "$build/bin/libCapture.so" ] \
    || fail "build the program first (scripts/build.sh)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package; its own staging folder, so the build folder is not touched.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack"
fi
shopt -s nullglob
debs=("$work"/out/grabwire_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one grabwire_<version>_amd64.deb, got: $(ls "$work/out")"
deb=${debs[0]}
echo "package: $(basename "$deb")"
[[ "$(basename "$deb")" =~ ^grabwire_[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+_amd64\.deb$ ]] \
    || fail "package name $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in p7zip-full libc6 libqt6widgets6 libcurl; do
    grep -q "$need" <<<"$depends" || fail "Depends lacks $need"
done

# No errors (warnings and notes are shown, not failed on).
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian found errors"
fi
cat "$work/lintian.log"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/grabwire usr/lib/grabwire/libCapture.so \
    usr/share/grabwire/Lngs/English.lng usr/share/grabwire/Lngs/Russian.lng \
    usr/share/applications/grabwire.desktop usr/share/icons/hicolor/scalable/apps/grabwire.svg \
    usr/share/metainfo/org.grabwire.Grabwire.metainfo.xml usr/share/man/man1/grabwire.1.gz \
    usr/share/doc/grabwire/copyright usr/share/doc/grabwire/changelog.gz; do
    [ -f "$root/$file" ] || fail "$file is not in the package"
done
[ -x "$root/usr/bin/grabwire" ] || fail "the program is not executable"
desktop-file-validate "$root/usr/share/applications/grabwire.desktop" || fail "the menu entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.grabwire.Grabwire.metainfo.xml" \
    || fail "the AppStream description"
# The icon's pictures have the sizes their folders name.
python3 - "$root/usr/share/icons/hicolor" <<'PY' || fail "icon pictures"
import struct, sys, os
root = sys.argv[1]
for size in (16, 22, 24, 32, 48, 64, 128, 256):
    path = os.path.join(root, f"{size}x{size}", "apps", "grabwire.png")
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    w, h = struct.unpack(">II", head[16:24])
    assert (w, h) == (size, size), f"{path}: {w}x{h}"
PY

# The unpacked program finds its own files in the installed layout.
out=$("$root/usr/bin/grabwire" --version) || { echo "$out"; fail "--version of the unpacked program"; }
echo "$out"
grep -qE '^Grabwire [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$' <<<"$out" || fail "--version: no version"
grep -qxF "Capture library: $root/usr/lib/grabwire/libCapture.so" <<<"$out" \
    || fail "--version: the capture library is not the package's"
grep -qxF "Language files: $root/usr/share/grabwire/Lngs/" <<<"$out" \
    || fail "--version: the language files are not the package's"

GRABWIRE_PACKAGED_CAPTURE_LIBRARY="$root/usr/lib/grabwire/libCapture.so" QT_QPA_PLATFORM=offscreen \
    "$capture_test" || fail "a capture through the package's capture library"
echo "package_deb: passed"

#!/usr/bin/env bash
# Installs every Debian 12 package Grabwire needs to build, run and test. Idempotent; run as root
# (or with sudo available).
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git clang-format clang-tidy
    # the fuzz targets' compiler and libFuzzer (scripts/fuzz.sh)
    clang-14 libclang-rt-14-dev
    # libraries
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libxkbcommon-dev
    libcurl4-openssl-dev libssl-dev libpugixml-dev libpcre2-dev libpng-dev
    libxcb1-dev libxcb-xinput-dev libxcb-xfixes0-dev libx11-xcb-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth xdotool xclip openbox trayer x11-utils xcompmgr fonts-dejavu-core
    # a desktop's notification service, which shows the balloons (tests and benchmarks)
    dunst
    # Wayland: Qt's platform plugin and D-Bus, and the headless test session (sway, the desktop
    # portal with its wlr backend and grim, the keyboard and clipboard tools)
    qt6-wayland dbus sway swaybg xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
    pipewire grim wtype wl-clipboard
    # archiver, service stand-in and test proxy
    p7zip-full python3 python3-pyftpdlib python3-qrcode tinyproxy curl
    # the SFTP and FTPS servers of the transfer tests (sshd, pyftpdlib over TLS)
    openssh-server python3-openssl
    # the Debian package's checks (cpack -G DEB, dpkg-shlibdeps come with the toolchain)
    lintian appstream desktop-file-utils
    # reference encoder of the picture-saving benchmark
    imagemagick
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    echo "install-deps: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

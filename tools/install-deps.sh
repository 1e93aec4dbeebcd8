#!/bin/sh
# Installs what building and testing Zorvaline needs on Debian.
# Quick no-op when everything is already there.
set -e

PKGS="g++-mingw-w64-i686 mingw-w64-i686-dev cmake ninja-build make g++ \
wine wine32:i386 xvfb xdotool imagemagick x11-apps x11-utils locales \
googletest libgtest-dev libbenchmark-dev fonts-liberation fonts-wine \
clang libclang-rt-14-dev fp-utils libchm-bin zlib1g-dev libz-mingw-w64-dev"

missing=""
for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

need_locale=0
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf8$'; then
    need_locale=1
fi

if [ -z "$missing" ] && [ "$need_locale" = 0 ]; then
    exit 0
fi

if [ "$(id -u)" != 0 ]; then
    echo "Missing packages:$missing" >&2
    echo "Run as root:" >&2
    echo "  dpkg --add-architecture i386 && apt-get update && apt-get install -y$missing" >&2
    [ "$need_locale" = 1 ] && echo "  sed -i 's/^# *\\(ru_RU.UTF-8\\)/\\1/' /etc/locale.gen && locale-gen" >&2
    exit 1
fi

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q $missing
fi

if [ "$need_locale" = 1 ]; then
    sed -i 's/^# *\(ru_RU.UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ru_RU.UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen
fi

#!/bin/sh
# Installs the Debian 12 packages the build and the tests need. Idempotent:
# packages already present are left alone, and apt runs only when something
# is missing. Works as root and, for other users, through sudo.
set -eu

# The whole-program driver (tests/e2e) reads the windows over the
# accessibility bus (at-spi2-core, python3-pyatspi), presses and types with
# xdotool and takes its pictures through python3-xlib; its stand-in
# notification server speaks D-Bus through python3-dbus, and it finds the
# program's children with ps (procps); xmessage (x11-utils) is the window it
# puts over the login window to see a second start bring it forward. A
# minimal Debian 12 has none of them.
#
# libpsl-dev reads the public suffix list, built into the library;
# publicsuffix is the system's copy of the list, which the library takes
# instead when it is the newer.
#
# The list's last line, rapidjson-dev and libsimdjson-dev, serves the JSON
# benchmark only (the parsers json11 is measured against); nothing in the
# client, its tests or the test service uses them.

PACKAGES="
  build-essential cmake ninja-build ccache pkg-config git lld
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libsqlite3-dev sqlite3
  zlib1g-dev libminizip-dev
  libprotobuf-dev protobuf-compiler
  libboost-dev libboost-date-time-dev
  libssl-dev
  libcpp-httplib-dev nlohmann-json3-dev libcurl4-openssl-dev libgmime-3.0-dev
  libsecret-1-dev
  libgumbo-dev
  libpsl-dev publicsuffix
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libicu-dev fonts-dejavu-core fonts-fork-awesome python3-yaml
  qt6-webengine-dev qt6-webchannel-dev qt6-pdf-dev libqt6webenginecore6-bin qt6-multimedia-dev
  xvfb xauth libspdlog-dev fonts-wqy-microhei fonts-noto-color-emoji xdg-utils libxcb-keysyms1-dev
  dbus-daemon dbus-bin
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-xlib xdotool python3-dbus python3-gi procps x11-utils
  python3 python3-jinja2 python3-dateutil gettext tzdata unicode-data
  libical-dev
  desktop-file-utils appstream librsvg2-bin
  rapidjson-dev libsimdjson-dev
"

missing=""
for pkg in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "install-deps: these packages are missing and neither root nor sudo is available:$missing" >&2
  exit 1
fi

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing

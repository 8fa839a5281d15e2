#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quillet needs.
# Idempotent: when everything is present it returns without touching apt.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config python3 clang-format clang-tidy
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-multimedia-dev
  qt6-tools-dev-tools libgl-dev qcoro-qt6-dev
  libsqlite3-dev libqt6sql6-sqlite libsndfile1-dev libsoxr-dev libpulse-dev
  libx11-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-xkb-dev libxtst-dev libx11-xcb-dev libxkbcommon-dev
  # runtime QML modules
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick-shapes qml6-module-qtqml-models qml6-module-qttest
  qml6-module-qt-labs-folderlistmodel
  qt6-qpa-plugins qt6-wayland fonts-dejavu-core ca-certificates xdg-utils
  # headless test servers and tools
  xvfb openbox trayer pulseaudio pulseaudio-utils espeak-ng sox lame flac sqlite3
  xauth xdotool imagemagick x11-utils procps openssl dbus-daemon
  # the offline test: connection trace, and the clipboard's targets
  strace xclip
  # insertion tests: a terminal, a headless Wayland compositor, its virtual keyboard and clipboard
  xterm sway wtype wl-clipboard
)
WHISPER_PACKAGE=libwhisper-dev

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}" "$WHISPER_PACKAGE"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all packages present"
  exit 0
fi
echo "deps: installing ${missing[*]}"

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q

others=()
need_whisper=0
for p in "${missing[@]}"; do
  if [ "$p" = "$WHISPER_PACKAGE" ]; then need_whisper=1; else others+=("$p"); fi
done
if [ ${#others[@]} -gt 0 ]; then
  $SUDO apt-get install -y -q --no-install-recommends "${others[@]}"
fi

if [ $need_whisper = 1 ]; then
  sid_source=/etc/apt/sources.list.d/quillet-sid.sources
  if [ ! -e "$sid_source" ] && apt-cache show "$WHISPER_PACKAGE" >/dev/null 2>&1 \
     && [ "$(apt-cache policy "$WHISPER_PACKAGE" | awk '/Candidate:/ {print $2}')" != "(none)" ]; then
    # The system's own release carries whisper.cpp: nothing extra needed.
    $SUDO apt-get install -y -q --no-install-recommends "$WHISPER_PACKAGE"
  else
    # Debian 12 lacks whisper.cpp. Take it from unstable, pinned low so that
    # nothing else moves to unstable unless whisper.cpp needs it.
    echo "deps: $WHISPER_PACKAGE comes from Debian unstable behind a pin"
    $SUDO tee "$sid_source" >/dev/null <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: sid
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    $SUDO tee /etc/apt/preferences.d/quillet-sid >/dev/null <<'PIN'
Package: *
Pin: release n=sid
Pin-Priority: 100
PIN
    # The mirror's sid Release file can be older than the local clock.
    $SUDO tee /etc/apt/apt.conf.d/99quillet-sid >/dev/null <<'CONF'
Acquire::Check-Valid-Until "false";
CONF
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends -t sid "$WHISPER_PACKAGE"
  fi
fi
echo "deps: done"

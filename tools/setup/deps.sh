#!/usr/bin/env bash
# Installs every Debian package that building, running, testing and packaging
# Quillet needs, from the running release only: nothing from another release,
# no extra package source. whisper.cpp is not among them; the build makes it
# from its pinned source (cmake/whisper_cpp.cmake).
#
#   tools/setup/deps.sh              install what is missing (sudo when not root)
#   tools/setup/deps.sh --simulate   show what apt would do, install nothing
#                                    (it still removes the stale files below)
#   tools/setup/deps.sh --print build|runtime
#                                    list one group of packages
#
# Idempotent: when everything is present it returns without touching apt.
set -euo pipefail

# What building the program needs: also what the package's build root installs.
BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config python3 git ccache
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-multimedia-dev
  qt6-tools-dev-tools libgl-dev qcoro-qt6-dev
  libsqlite3-dev libsndfile1-dev libsoxr-dev libpulse-dev
  libx11-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-xkb-dev libxtst-dev libx11-xcb-dev libxkbcommon-dev
)
# What running it needs beyond the libraries it links: plug-ins and QML modules.
RUNTIME_PACKAGES=(
  libqt6sql6-sqlite
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick-shapes qml6-module-qtqml-models
  qml6-module-qt-labs-folderlistmodel
  qt6-qpa-plugins qt6-wayland fonts-dejavu-core ca-certificates xdg-utils
)
# What the tests and the development tools need.
TEST_PACKAGES=(
  clang-format clang-tidy qml6-module-qttest
  # headless test servers and tools
  xvfb openbox trayer pulseaudio pulseaudio-utils espeak-ng sox lame flac sqlite3
  xauth xdotool imagemagick x11-utils procps openssl dbus-daemon
  # the offline test: connection trace, and the clipboard's targets
  strace xclip
  # insertion tests: a terminal, a headless Wayland compositor, its virtual keyboard and clipboard
  xterm sway wtype wl-clipboard
  # the package: a clean Debian build root, and the checks of its metadata and man page
  debootstrap appstream desktop-file-utils man-db
)
PACKAGES=("${BUILD_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}")

# Files that earlier versions of this script added to take whisper.cpp from
# Debian unstable. They are ours, known by name; with them apt may keep
# offering packages of another release.
STALE_APT_FILES=(
  /etc/apt/sources.list.d/quillet-sid.sources
  /etc/apt/preferences.d/quillet-sid
  /etc/apt/apt.conf.d/99quillet-sid
)

usage() { echo "usage: $0 [--simulate | --print build|runtime]" >&2; exit 2; }
simulate=0
case "${1:-}" in
  --simulate) simulate=1 ;;
  --print)
    case "${2:-}" in
      build) echo "${BUILD_PACKAGES[*]}" ;;
      runtime) echo "${RUNTIME_PACKAGES[*]}" ;;
      *) usage ;;
    esac
    exit 0 ;;
  "") ;;
  *) usage ;;
esac

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

removed=0
for f in "${STALE_APT_FILES[@]}"; do
  if [ -e "$f" ]; then
    $SUDO rm -f "$f"
    echo "deps: removed $f, which an earlier Quillet setup added to take whisper.cpp from Debian unstable"
    removed=1
  fi
done
if [ $removed = 1 ]; then
  echo "deps: packages it already upgraded from unstable stay as they are; see README.md"
  $SUDO apt-get update -q
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all packages present"
  exit 0
fi
if [ $simulate = 1 ]; then
  # What the install below would do, done by apt as a simulation.
  echo "deps: would install ${missing[*]}"
  exec apt-get -s install --no-install-recommends "${missing[@]}"
fi
echo "deps: installing ${missing[*]}"
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "deps: done"

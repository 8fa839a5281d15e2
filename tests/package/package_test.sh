#!/usr/bin/env bash
# Builds the .deb in its clean build root, then installs and tries it in a
# clean Debian 12 (install_test.sh).
#
#   tests/package/package_test.sh <package folder> <test models folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" != 0 ] && ! sudo -n true 2>/dev/null; then
    echo "SKIP: debootstrap and chroot need root, or sudo without a password"
    exit 77
fi
"$here/../../tools/package/build_deb.sh" "$1" >/dev/null
"$here/install_test.sh" "$1" "$2"

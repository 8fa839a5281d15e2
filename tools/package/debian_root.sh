# Debian 12 roots made with debootstrap: a clean system to build the package
# in, and another to install it into. Sourced by build_deb.sh and the
# package's install test; needs root (sudo otherwise) for debootstrap and
# chroot.
#
# QUILLET_DEBIAN_MIRROR and QUILLET_DEBIAN_SECURITY name the archive
# (deb.debian.org unless given); http_proxy is honoured as apt honours it.

DEBIAN_SUITE=bookworm
DEBIAN_MIRROR=${QUILLET_DEBIAN_MIRROR:-http://deb.debian.org/debian}
DEBIAN_SECURITY=${QUILLET_DEBIAN_SECURITY:-http://deb.debian.org/debian-security}

ROOT_SUDO=""
if [ "$(id -u)" != 0 ]; then ROOT_SUDO="sudo"; fi

say() { echo "package: $*" >&2; }

# <cache dir>: the path of a tarball of a minimal Debian 12 (debootstrap
# --variant=minbase), made once and kept there; later roots unpack it in
# seconds instead of bootstrapping for a minute.
base_tarball() {
    local cache=$1 tarball=$1/$DEBIAN_SUITE-minbase.tar
    if [ ! -s "$tarball" ]; then
        say "bootstrapping a minimal Debian $DEBIAN_SUITE from $DEBIAN_MIRROR (once)"
        local tmp=$cache/$DEBIAN_SUITE-minbase.tmp
        $ROOT_SUDO rm -rf --one-file-system "$tmp"
        mkdir -p "$cache"
        $ROOT_SUDO debootstrap --variant=minbase "$DEBIAN_SUITE" "$tmp" "$DEBIAN_MIRROR" >"$cache/debootstrap.log" 2>&1 ||
            { say "debootstrap failed; see $cache/debootstrap.log"; return 1; }
        $ROOT_SUDO tar -C "$tmp" -cf "$tarball.part" . && $ROOT_SUDO mv "$tarball.part" "$tarball"
        $ROOT_SUDO rm -rf --one-file-system "$tmp"
    fi
    echo "$tarball"
}

# in_root <root> <command...>: runs the command inside <root>, in a mount
# namespace of its own, so that what is mounted for it (/proc, terminals)
# goes away with it and nothing leaks to the host.
in_root() {
    local root=$1
    shift
    $ROOT_SUDO unshare --mount --propagation private sh -c '
        root=$1; shift
        # The root a mount point of its own, so that a root made inside it
        # (the package test in a fresh system) can set up its mounts the same way.
        mount --bind "$root" "$root"
        mount -t proc proc "$root/proc"
        mount -t tmpfs tmpfs "$root/dev/shm"
        mount -t devpts devpts "$root/dev/pts" -o newinstance,ptmxmode=0666
        mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
        exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive ${http_proxy:+http_proxy=$http_proxy} "$@"
    ' sh "$root" "$@"
}

# <cache dir> <root>: a fresh root at <root> from the base tarball, with the
# release's main, updates and security sources, brought up to date as a
# user's system is.
new_root() {
    local cache=$1 root=$2 tarball
    tarball=$(base_tarball "$cache") || return 1
    $ROOT_SUDO rm -rf --one-file-system "$root"
    mkdir -p "$root"
    $ROOT_SUDO tar -C "$root" -xf "$tarball"
    $ROOT_SUDO tee "$root/etc/apt/sources.list" >/dev/null <<SOURCES
deb $DEBIAN_MIRROR $DEBIAN_SUITE main
deb $DEBIAN_MIRROR $DEBIAN_SUITE-updates main
deb $DEBIAN_SECURITY $DEBIAN_SUITE-security main
SOURCES
    $ROOT_SUDO cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    # No service starts inside a root.
    printf '#!/bin/sh\nexit 101\n' | $ROOT_SUDO tee "$root/usr/sbin/policy-rc.d" >/dev/null
    $ROOT_SUDO chmod 755 "$root/usr/sbin/policy-rc.d"
    in_root "$root" apt-get update -q >/dev/null &&
        in_root "$root" apt-get -y -q upgrade >/dev/null ||
        { say "cannot bring the root at $root up to date"; return 1; }
}

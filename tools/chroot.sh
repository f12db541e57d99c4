# Sourced by tools/test-i386.sh and tools/test-trixie.sh: a Debian chroot made once
# with debootstrap and kept, its mounts (released when the calling script exits)
# and a fresh copy of the working tree in /root/tavro.
#   chroot_ready <name> <root> <what it is> <debootstrap options and suite...>
chroot_ready() {
  local name=$1 root=$2 what=$3
  shift 3
  if [ "$(id -u)" -ne 0 ]; then
    echo "$name: needs root for debootstrap and chroot" >&2
    exit 2
  fi
  if [ ! -x "$root/usr/bin/apt-get" ]; then
    if ! command -v debootstrap > /dev/null; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap > /dev/null
    fi
    # The same mirror as this machine's own package sources.
    local mirror
    mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    [ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
    rm -rf "$root"
    echo "$name: creating $what in $root"
    debootstrap --variant=minbase "$@" "$root" ${mirror:+"$mirror"} > "/tmp/tavro-$name-debootstrap.log" 2>&1 \
      || { tail -20 "/tmp/tavro-$name-debootstrap.log"; exit 1; }
  fi

  chroot_root=$root
  trap chroot_release EXIT
  mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
  mountpoint -q "$root/dev" || mount --bind /dev "$root/dev"
  # A memory file system of its own for the engine tests' databases (see tests/CMakeLists.txt).
  mountpoint -q "$root/dev/shm" || mount -t tmpfs -o size=2g,mode=1777 tmpfs "$root/dev/shm"
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null || true

  # A copy of the working tree without its build directories.
  rm -rf "$root/root/tavro"
  mkdir -p "$root/root/tavro"
  tar --exclude='./build*' --exclude='./demo' --exclude='./.git' -cf - . | tar -xf - -C "$root/root/tavro"
}

chroot_release() {
  umount "$chroot_root/dev/shm" 2> /dev/null || true
  umount "$chroot_root/dev" 2> /dev/null || true
  umount "$chroot_root/proc" 2> /dev/null || true
}

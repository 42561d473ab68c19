#!/usr/bin/env bash
# The Debian package of a build, installed into a bare Debian (debootstrap
# --variant=minbase): apt-get installs it with its dependencies, `varnelix
# --version` and `man varnelix` work, and the example runs. Needs root,
# debootstrap and Debian's mirror; skipped (77) without them.
#   package_check.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1")
source=$(realpath "$2")
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }
command -v debootstrap > /dev/null || { echo "skipped: needs debootstrap"; exit 77; }
work=$(mktemp -d)
cleanup() {
  for m in proc dev/pts dev; do umount "$work/root/$m" 2> /dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > /dev/null) ||
  { echo "cpack failed"; exit 1; }
deb=$(ls "$work"/package/varnelix_*.deb) || { echo "no package made"; exit 1; }
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends
debootstrap --variant=minbase bookworm "$work/root" http://deb.debian.org/debian > "$work/debootstrap.log" 2>&1 ||
  { tail -5 "$work/debootstrap.log"; echo "skipped: debootstrap could not make a root"; exit 77; }
mount -t proc proc "$work/root/proc"
cp "$deb" "$work/root/tmp/"
cp "$source/examples/3CRO.pdb" "$work/root/tmp/"
in_root() { chroot "$work/root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
in_root apt-get update -qq > /dev/null 2>&1
# man itself is not in a minbase system; the package is installed with it.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq man-db "/tmp/$(basename "$deb")" \
  > "$work/apt.log" 2>&1 || { tail -20 "$work/apt.log"; echo "apt-get install failed"; exit 1; }
fail=0
in_root varnelix --version || fail=1
in_root sh -c 'MANPAGER=cat MANWIDTH=80 man varnelix | head -5' || fail=1
in_root sh -c 'cd /tmp && varnelix 3CRO.pdb' || fail=1
in_root test -s /tmp/3CRO_HB.out || { echo "no report"; fail=1; }
exit $fail

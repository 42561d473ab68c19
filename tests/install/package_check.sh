#!/usr/bin/env bash
# The Debian packages of a build, installed into a bare Debian (debootstrap
# --variant=minbase): apt-get installs them with their dependencies, `varnelix
# --version` and `man varnelix` (its page gzipped) work, the example runs, and
# python3-varnelix (where the module is built) imports with the Python and
# NumPy it depends on. Needs root, debootstrap and Debian's mirror; skipped
# (77) without them.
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
python_deb=$(ls "$work"/package/python3-varnelix_*.deb 2> /dev/null)
for d in $deb $python_deb; do
  echo "package: $(basename "$d"): Depends: $(dpkg-deb --field "$d" Depends)"
done
if [ -n "$python_deb" ]; then
  depends=$(dpkg-deb --field "$python_deb" Depends)
  for needed in python3 python3-numpy; do
    case ", $depends," in *", $needed "*|*", $needed,"*) ;; *) echo "python3-varnelix does not depend on $needed"; exit 1 ;; esac
  done
  dpkg-deb --contents "$python_deb" | grep '/usr/lib/python3/dist-packages/varnelix/__init__.py$' > /dev/null ||
    { echo "python3-varnelix does not hold /usr/lib/python3/dist-packages/varnelix"; exit 1; }
fi
debootstrap --variant=minbase bookworm "$work/root" http://deb.debian.org/debian > "$work/debootstrap.log" 2>&1 ||
  { tail -5 "$work/debootstrap.log"; echo "skipped: debootstrap could not make a root"; exit 77; }
mount -t proc proc "$work/root/proc"
cp $deb $python_deb "$work/root/tmp/"
cp "$source/examples/3CRO.pdb" "$work/root/tmp/"
in_root() { chroot "$work/root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
in_root apt-get update -qq > /dev/null 2>&1
packages=()
for d in $deb $python_deb; do packages+=("/tmp/$(basename "$d")"); done
# man itself is not in a minbase system; the packages are installed with it.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq man-db "${packages[@]}" \
  > "$work/apt.log" 2>&1 || { tail -20 "$work/apt.log"; echo "apt-get install failed"; exit 1; }
fail=0
in_root varnelix --version || fail=1
in_root test -f /usr/share/man/man1/varnelix.1.gz || { echo "no gzipped man page"; fail=1; }
[ "$(in_root man -w varnelix)" = /usr/share/man/man1/varnelix.1.gz ] || { echo "man -w varnelix: not the page"; fail=1; }
in_root sh -c 'MANPAGER=cat MANWIDTH=80 man varnelix 2> /dev/null | grep -q "^NAME"' || { echo "man varnelix shows no page"; fail=1; }
in_root sh -c 'cd /tmp && varnelix 3CRO.pdb' || fail=1
in_root test -s /tmp/3CRO_HB.out || { echo "no report"; fail=1; }
if [ -n "$python_deb" ]; then
  in_root sh -c 'cd /tmp && python3 -c "import varnelix; r = varnelix.analyse(\"3CRO.pdb\"); print(\"python3-varnelix:\", varnelix.__version__, r)"' ||
    { echo "python3-varnelix does not import or run"; fail=1; }
fi
exit $fail

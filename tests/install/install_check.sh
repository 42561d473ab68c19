#!/usr/bin/env bash
# cmake --install of a build into an empty folder: the program, its man page,
# bash completion and documents land under the prefix, and the installed
# program runs. The Python package, where built, lands where the interpreter
# imports it from under each kind of prefix: a user's ~/.local (user site),
# a virtual environment, /usr (Debian's dist-packages) and /usr/local.
#   install_check.sh BUILD_DIR [PYTHON]
set -u
build=$(realpath "$1")
python=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null || { echo "cmake --install failed"; exit 1; }
fail=0
for f in bin/varnelix share/man/man1/varnelix.1.gz share/bash-completion/completions/varnelix \
         share/doc/varnelix/LICENSE share/doc/varnelix/THIRD_PARTY.md share/doc/varnelix/README.md \
         share/doc/varnelix/map.md share/doc/varnelix/varnelix.schema.json; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
gzip -dc "$prefix/share/man/man1/varnelix.1.gz" | grep -q '^\.TH VARNELIX' || { echo "the man page is not a gzipped page"; fail=1; }
version=$("$prefix/bin/varnelix" --version) || { echo "the installed program does not run"; exit 1; }
case "$version" in "varnelix "[0-9]*.[0-9]*.[0-9]*) ;; *) echo "--version says '$version'"; fail=1 ;; esac

[ -d "$build/python/varnelix" ] && [ -n "$python" ] || exit $fail
# imports PREFIX [ENV...]: the package installed under PREFIX imports, with
# nothing but the environment given telling the interpreter where to look.
imports() {
  local at=$1 python_run=$2
  shift 2
  (cd "$work" && env -u PYTHONPATH "$@" "$python_run" -c \
    "import varnelix, sys; assert varnelix.__file__.startswith('$at/'), varnelix.__file__; print('python', varnelix.__version__, varnelix.__file__)")
}
# A user's prefix: installed as ~/.local is, read from the user site.
PYTHONUSERBASE="$work/user" cmake --install "$build" --prefix "$work/user" --component python > /dev/null &&
  imports "$work/user" "$python" PYTHONUSERBASE="$work/user" ||
  { echo "a user prefix (~/.local) does not import the package"; fail=1; }
# A virtual environment, with the interpreter's own packages (NumPy).
if "$python" -m venv --without-pip --system-site-packages "$work/venv" > /dev/null 2>&1; then
  cmake --install "$build" --prefix "$work/venv" --component python > /dev/null &&
    imports "$work/venv" "$work/venv/bin/python" ||
    { echo "a virtual environment does not import the package"; fail=1; }
else
  echo "no virtual environment could be made (python3-venv): not checked"
fi
# Staged (DESTDIR, as packages are made) for /usr and /usr/local, with
# Debian's interpreter: Debian's folders for each, which it searches.
if "$python" -c "import sysconfig, sys; sys.exit('deb_system' not in sysconfig.get_scheme_names())"; then
  short=$("$python" -c "import sys; print('%d.%d' % sys.version_info[:2])")
  for case in "/usr /usr/lib/python3/dist-packages" "/usr/local /usr/local/lib/python$short/dist-packages"; do
    set -- $case
    DESTDIR="$work/stage" cmake --install "$build" --prefix "$1" --component python > /dev/null
    if [ ! -f "$work/stage$2/varnelix/__init__.py" ] || ! ls "$work/stage$2"/varnelix/_varnelix*.so > /dev/null 2>&1; then
      echo "prefix $1: the package is not in $2:"
      (cd "$work/stage" && find . -type f)
      fail=1
    fi
    "$python" -c "import sys; sys.exit('$2' not in sys.path)" || { echo "$2 is not searched by $python"; fail=1; }
    rm -rf "$work/stage"
  done
fi
# Any other prefix: its lib/pythonX.Y/site-packages, for PYTHONPATH.
site=$("$python" -c "import sysconfig; print(sysconfig.get_path('platlib', 'posix_prefix', vars={'base': '$prefix', 'platbase': '$prefix'}))")
imports "$prefix" "$python" PYTHONPATH="$site" || { echo "prefix $prefix: the package does not import from $site"; fail=1; }
exit $fail

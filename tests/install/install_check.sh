#!/usr/bin/env bash
# cmake --install of a build into an empty folder: the program, its man page,
# bash completion and documents land under the prefix, and the installed
# program runs.
#   install_check.sh BUILD_DIR
set -u
build=$(realpath "$1")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null || { echo "cmake --install failed"; exit 1; }
fail=0
for f in bin/varnelix share/man/man1/varnelix.1 share/bash-completion/completions/varnelix \
         share/doc/varnelix/LICENSE share/doc/varnelix/THIRD_PARTY.md share/doc/varnelix/README.md \
         share/doc/varnelix/varnelix.schema.json; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
# The Python package, where it was built, lands in the Python path of the prefix.
if [ -d "$build/python/varnelix" ]; then
  site="$prefix/lib/python3/dist-packages"
  [ -f "$site/varnelix/__init__.py" ] || { echo "not installed: the Python package"; fail=1; }
  PYTHONPATH="$site" /usr/bin/python3 -c "import varnelix; print('python', varnelix.__version__)" ||
    { echo "the installed Python package does not import"; fail=1; }
fi
version=$("$prefix/bin/varnelix" --version) || { echo "the installed program does not run"; exit 1; }
case "$version" in "varnelix "[0-9]*.[0-9]*.[0-9]*) ;; *) echo "--version says '$version'"; fail=1 ;; esac
exit $fail

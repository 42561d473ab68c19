#!/usr/bin/env bash
# pip install of a clone, offline (no index, no build isolation), into an
# empty folder: the package imports from there, analyses the example, and
# its metadata carries the version of CMakeLists.txt's project().
#   pip_check.sh SOURCE_DIR [PYTHON]
set -u
source=$(realpath "$1")
python=${2:-/usr/bin/python3}
"$python" -m pip --version > /dev/null 2>&1 || { echo "skipped: pip is missing (python3-pip)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$source/." "$work/src"
rm -rf "$work"/src/build* "$work/src/.git"
(cd "$work/src" && find . | sort) > "$work/before.txt"
"$python" -m pip install --no-build-isolation --no-deps --no-index --target "$work/site" "$work/src" \
  > "$work/pip.log" 2>&1 || { tail -30 "$work/pip.log"; echo "pip install failed"; exit 1; }
# pip leaves the clone as it was: no egg-info, no build folder.
(cd "$work/src" && find . | sort) > "$work/after.txt"
left=$(comm -13 "$work/before.txt" "$work/after.txt")
[ -z "$left" ] || { echo "pip install left in the source tree:"; echo "$left" | head -20; exit 1; }
version=$(sed -n 's/^project(varnelix VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
cd "$work" && PYTHONPATH="$work/site" "$python" -c "
import importlib.metadata, varnelix
r = varnelix.analyse('$source/examples/3CRO.pdb')
assert r.summary['bonds'] == 28, r.summary
installed = importlib.metadata.version('varnelix')
assert installed == varnelix.__version__ == '$version', (installed, varnelix.__version__, '$version')
print('pip install:', installed, r)
"

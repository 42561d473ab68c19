#!/usr/bin/env bash
# pip install of a clone, offline (no index, no build isolation), into an
# empty folder: the package imports from there and analyses the example.
#   pip_check.sh SOURCE_DIR
set -u
source=$(realpath "$1")
/usr/bin/python3 -m pip --version > /dev/null 2>&1 || { echo "skipped: pip is missing (python3-pip)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$source/." "$work/src"
rm -rf "$work"/src/build* "$work/src/.git"
/usr/bin/python3 -m pip install --no-build-isolation --no-deps --no-index --target "$work/site" "$work/src" \
  > "$work/pip.log" 2>&1 || { tail -30 "$work/pip.log"; echo "pip install failed"; exit 1; }
cd "$work" && PYTHONPATH="$work/site" /usr/bin/python3 -c "
import varnelix
r = varnelix.analyse('$source/examples/3CRO.pdb')
assert r.summary['bonds'] == 28, r.summary
print('pip install:', varnelix.__version__, r)
"

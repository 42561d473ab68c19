#!/usr/bin/env bash
# varnelix --html on a structure, then the page checked in headless Chromium:
# one table row and one plot mark per record of the report.
#   html_run.sh BIN INPUT [check_report.py options...]
set -u
here=$(dirname "$(realpath "$0")")
bin=$(realpath "$1")
input=$(realpath "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$input" "$work/" || exit 1
cd "$work" || exit 1
name=$(basename "$input")
"$bin" --html --tsv --water "$name" > /dev/null 2> err.txt
status=$?
# A varnelix built without 3Dmol.js (a test-only download) has no page to check.
grep -q "built without the HTML report" err.txt && { echo "skipped: varnelix was built without the HTML report"; exit 77; }
[ $status -eq 0 ] || { echo "varnelix --html failed"; cat err.txt; exit 1; }
stem=${name%%.*}
records=$(($(wc -l < "${stem}_HB.tsv") - 1))
exec /usr/bin/python3 "$here/../browser/check_report.py" "${stem}_HB.html" --records "$records" "$@"

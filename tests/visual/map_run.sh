#!/usr/bin/env bash
# varnelix --html --svg --water on a structure, then its interface map checked
# in headless Chromium: in the page (boxes and lines as the bonds say, the
# same picture as the SVG file, filters, choosing) and as a standalone SVG.
#   map_run.sh BIN INPUT [--models N | --long N] [check_report.py options...]
# --models N: an ensemble of N models of INPUT; --long N: one duplex of N
# copies of INPUT's (tests/tools/long_duplex.py).
set -u
here=$(dirname "$(realpath "$0")")
bin=$(realpath "$1")
input=$(realpath "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$input")
case "${1:-}" in
  --models) /usr/bin/python3 "$here/many_copies.py" "$input" "$2" --models > "$work/$name" || exit 1; shift 2 ;;
  --long) /usr/bin/python3 "$here/../tools/long_duplex.py" "$input" "$2" > "$work/$name" || exit 1; shift 2 ;;
  *) cp "$input" "$work/" || exit 1 ;;
esac
cd "$work" || exit 1
"$bin" --html --svg --tsv --water "$name" > /dev/null 2> err.txt
status=$?
grep -q "built without the HTML report" err.txt && { echo "skipped: varnelix was built without the HTML report"; exit 77; }
[ $status -eq 0 ] || { echo "varnelix failed"; cat err.txt; exit 1; }
stem=${name%%.*}
water=()
[ -f "${stem}_HB_water.tsv" ] && water=("${stem}_HB_water.tsv")
pairs=()
[ -f "${stem}_HB_pairs.tsv" ] && pairs=(--pairs "${stem}_HB_pairs.tsv")
[ -f "${stem}_HB_persistence.tsv" ] && pairs+=(--persistence "${stem}_HB_persistence.tsv")
/usr/bin/python3 "$here/../browser/check_svg.py" "${stem}_HB.svg" "${stem}_HB_bonds.tsv" "${water[@]}" "${pairs[@]}" || exit $?
exec /usr/bin/python3 "$here/../browser/check_report.py" "${stem}_HB.html" --map-svg "${stem}_HB.svg" "$@"

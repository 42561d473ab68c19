#!/usr/bin/env bash
# Runs varnelix on one real complex of tests/data/complexes with the flags of
# one golden folder and compares what it wrote with what the folder holds:
# standard output and error, the report (its user line checked against this machine,
# its date line by shape), the modelled-hydrogen (HETATM) records of the
# coordinate file and the SHA-256 digest of the whole coordinate file.
# scripts/update-golden writes the folders.
#
#   golden.sh BIN GOLDEN_DIR      GOLDEN_DIR = tests/data/golden/NAME/VARIANT
set -u
here=$(dirname "$(realpath "$0")")
bin=$(realpath "$1")
golden=$(realpath "$2")
name=$(basename "$(dirname "$golden")")
source "$here/report_header.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$here/../data/complexes/$name" "$work/$name"
args=()
while IFS= read -r line; do [ -n "$line" ] && args+=("$line"); done < "$golden/flags"
(cd "$work" && "$bin" "${args[@]}" "$name" > "$work/.stdout" 2> "$work/.stderr" < /dev/null)
status=$?
stem=${name%%.*}

fail=0
compare() {  # expected actual label
  if ! cmp -s "$1" "$2"; then
    echo "--- $3 differs (expected vs actual):"; diff "$1" "$2" | head -40; fail=1
  fi
}
[ "$status" = 0 ] || { echo "exit status $status"; fail=1; }
compare "$golden/stdout" "$work/.stdout" stdout
compare "$golden/stderr" "$work/.stderr" stderr
check_user_line "$work/${stem}_HB.out" | grep . && fail=1
compare "$golden/report" <(mask_header "$work/${stem}_HB.out") report
compare "$golden/hydrogens" <(grep '^HETATM' "$work/${stem}_HB.pdb") "hydrogen records"
compare "$golden/coordinates.sha256" <(sha256sum < "$work/${stem}_HB.pdb" | cut -d' ' -f1) "coordinate file digest"
exit $fail

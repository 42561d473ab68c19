#!/usr/bin/env bash
# With --modified, the bonds to the declared modified residues of a real
# complex appear in the table, named by the file's residue name.
#   modified_contacts.sh BIN COMPLEX.pdb NAME
set -u
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2" "$work/" || exit 1
cd "$work" || exit 1
input=$(basename "$2")
"$bin" --tsv "$input" > /dev/null 2>&1 || { echo "run without --modified failed"; exit 1; }
without=$(awk -F'\t' -v n="$3" 'NR > 1 && ($23 == n || $24 == n)' "${input%%.*}_HB.tsv" | wc -l)
"$bin" --modified --tsv "$input" > /dev/null 2>&1 || { echo "run with --modified failed"; exit 1; }
with=$(awk -F'\t' -v n="$3" 'NR > 1 && ($23 == n || $24 == n)' "${input%%.*}_HB.tsv" | wc -l)
echo "records with $3: $without without --modified, $with with it"
[ "$without" -eq 0 ] && [ "$with" -gt 0 ]

#!/usr/bin/env bash
# varnelix --pymol on a structure, the script run in headless PyMOL from
# another folder, then checked against the run's table.
#   pymol_run.sh BIN INPUT [COPIES [--models]]
# With COPIES, the structure is that many copies of INPUT (many_copies.py),
# with --models the models of an ensemble.
set -u
here=$(dirname "$(realpath "$0")")
bin=$(realpath "$1")
input=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/elsewhere"
name=$(basename "$input")
[ -x /usr/bin/pymol ] || { echo "skipped: pymol is missing (scripts/install-deps installs it)"; exit 77; }
if [ -n "${3:-}" ]; then
  /usr/bin/python3 "$here/many_copies.py" "$input" "$3" ${4:-} > "$work/run/$name" || exit 1
else
  cp "$input" "$work/run/" || exit 1
fi
(cd "$work/run" && "$bin" --pymol --tsv --water "$name" > /dev/null 2>&1) || { echo "varnelix --pymol failed"; exit 1; }
stem=${name%%.*}
# Debian's pymol runs under /usr/bin/python3, which has its module.
# The check ends by saying how many objects it checked; PyMOL goes on after
# an exception in it, so a run without that line failed.
output=$(cd "$work/elsewhere" && PATH=/usr/bin:$PATH VARNELIX_TSV="$work/run/${stem}_HB.tsv" \
  timeout 900 pymol -cq "$work/run/${stem}_HB.pml" "$here/pymol_check.py" 2>&1)
status=$?
echo "$output"
[ $status -eq 0 ] || exit $status
echo "$output" | grep -q '^pymol_check: [0-9]* distance objects checked$' || { echo "the check did not finish"; exit 1; }

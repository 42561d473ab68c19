#!/usr/bin/env bash
# Runs varnelix on two inputs and requires the same results: the report
# (its header aside), standard output (the parameter line aside) and the
# coordinate file byte for byte.
#
#   same_results.sh BIN "FLAGS A" INPUT_A "FLAGS B" INPUT_B
set -u
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/a" "$work/b"
cp "$3" "$work/a/" && cp "$5" "$work/b/" || exit 1
run() {  # side flags input
  (cd "$work/$1" && "$bin" $2 "$(basename "$3")" > stdout 2> stderr)
  echo $? > "$work/$1/status"
}
run a "$2" "$3"
run b "$4" "$5"
stem() { local b; b=$(basename "$1"); echo "${b%%.*}"; }
sa=$(stem "$3") sb=$(stem "$5")
fail=0
cmp -s "$work/a/status" "$work/b/status" || { echo "exit statuses differ"; fail=1; }
cmp -s <(sed 1d "$work/a/stdout") <(sed 1d "$work/b/stdout") || { echo "standard output differs:"; diff <(sed 1d "$work/a/stdout") <(sed 1d "$work/b/stdout") | head -20; fail=1; }
cmp -s <(sed 1,3d "$work/a/${sa}_HB.out") <(sed 1,3d "$work/b/${sb}_HB.out") || { echo "reports differ:"; diff <(sed 1,3d "$work/a/${sa}_HB.out") <(sed 1,3d "$work/b/${sb}_HB.out") | head -20; fail=1; }
cmp -s "$work/a/${sa}_HB.pdb" "$work/b/${sb}_HB.pdb" || { echo "coordinate files differ:"; diff "$work/a/${sa}_HB.pdb" "$work/b/${sb}_HB.pdb" | head -20; fail=1; }
exit $fail

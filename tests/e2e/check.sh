#!/usr/bin/env bash
# Runs varnelix on one end-to-end case and compares whole outputs.
#
# A case is a folder: `args` holds the arguments, one per line; every other
# file except `expect/` is copied into a fresh working folder first. `links`
# lists symbolic links to make there before the run, one "name target" a
# line: the repository itself holds no link to a device. The run must give
# `expect/status` (default 0), exactly `expect/stdout`, exactly
# `expect/stderr` when present (empty otherwise), and each other file of
# `expect/` must be produced byte for byte. Line 2 of a report must name the
# login and the host as `logname` (or, without a login name, `id -un`) and
# `uname -n` give them; line 3, the date, is compared by its shape only.
# `expect/absent` lists files that must not exist after the run; no
# temporary output file (`*.part-*`) may be left. `ulimit` caps the size of
# the files the run writes, in KiB.
set -u
bin=$(realpath "$1")
case_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -a "$case_dir/." "$work/"
rm -rf "$work/expect" "$work/args" "$work/links" "$work/ulimit"
if [ -f "$case_dir/links" ]; then
  while read -r name target; do
    [ -n "$name" ] && ln -s "$target" "$work/$name"
  done < "$case_dir/links"
fi
args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"
fi

# `ulimit`, when the case has one, caps the size of the files the run may
# write (in KiB): a write past it fails as on a full disk.
limit=
[ -f "$case_dir/ulimit" ] && limit=$(cat "$case_dir/ulimit")
(cd "$work" && if [ -n "$limit" ]; then trap '' XFSZ; ulimit -f "$limit"; fi &&
  "$bin" "${args[@]}" > "$work/.stdout" 2> "$work/.stderr" < /dev/null)
status=$?

fail=0
want_status=0
[ -f "$case_dir/expect/status" ] && want_status=$(cat "$case_dir/expect/status")
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"; fail=1
fi

# With UPDATE_EXPECT=1 (scripts/update-golden --e2e) an expected file that
# differs is rewritten with what the run gave, and the difference shown.
compare() {  # expected actual label
  local actual="$work/.compared"
  cat "$2" > "$actual"  # read once: it may be a pipe
  if ! cmp -s "$1" "$actual"; then
    echo "--- $3 differs (expected vs actual):"; diff "$1" "$actual" | head -40
    if [ "${UPDATE_EXPECT:-}" = 1 ]; then cp "$actual" "$1"; else fail=1; fi
  fi
}

source "$(dirname "$0")/report_header.sh"

if [ -f "$case_dir/expect/stdout" ]; then compare "$case_dir/expect/stdout" "$work/.stdout" stdout
elif [ -s "$work/.stdout" ]; then echo "unexpected standard output:"; head -5 "$work/.stdout"; fail=1; fi
if [ -f "$case_dir/expect/stderr" ]; then compare "$case_dir/expect/stderr" "$work/.stderr" stderr
elif [ -s "$work/.stderr" ]; then echo "unexpected standard error:"; head -5 "$work/.stderr"; fail=1; fi

while IFS= read -r -d '' want; do
  rel=${want#"$case_dir/expect/"}
  case "$rel" in stdout|stderr|status|absent) continue ;; esac
  got="$work/$rel"
  if [ ! -f "$got" ]; then echo "missing output $rel"; fail=1; continue; fi
  # A report the run made names this login and host; one kept from before
  # is compared as it stands.
  if [[ "$rel" == *_HB.out ]] && [ "$(sed -n 2p "$want")" = " by user: <user> on Computer: <host>" ]; then
    check_user_line "$got"
    compare "$want" <(mask_header "$got") "$rel"
  else
    compare "$want" "$got" "$rel"
  fi
done < <(find "$case_dir/expect" -type f -print0)

# Whatever the run did, no temporary output file stays behind.
left=$(find "$work" -name '*.part-*')
[ -z "$left" ] || { echo "temporary files left: $left"; fail=1; }

if [ -f "$case_dir/expect/absent" ]; then
  while IFS= read -r name; do
    [ -n "$name" ] && [ -e "$work/$name" ] && { echo "$name should not exist"; fail=1; }
  done < "$case_dir/expect/absent"
fi
exit $fail

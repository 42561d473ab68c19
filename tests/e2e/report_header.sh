# Sourced by the end-to-end checks: what line 2 of a report must say on this
# machine, and the report with its header lines masked.

# A name as the report writes it: its first 30 characters, blank-padded, up
# to and including the first blank; nothing when those 30 hold none.
header_field() {
  local padded
  padded=$(printf '%-30s' "${1:0:30}")
  case "$padded" in *" "*) printf '%s ' "${padded%%" "*}" ;; esac
}
# The login as `logname` gives it, or the user's name where there is no
# login name (no terminal, as in CI); the host as `uname -n` gives it.
login=$(logname 2>/dev/null) || login=$(id -un)
user_line=" by user: $(header_field "$login") on Computer: $(header_field "$(uname -n)")"

# Says on standard output when line 2 of report $1 does not name this login
# and host.
check_user_line() {
  local got
  got=$(sed -n 2p "$1")
  [ "$got" = "$user_line" ] || echo "$(basename "$1") line 2 is '$got', expected '$user_line'"
}

# Report $1 with its user line replaced by a placeholder when it names this
# login and host, and its date line when it has the right shape.
mask_header() {
  awk -v want="$user_line" 'NR == 2 && $0 == want { $0 = " by user: <user> on Computer: <host>" } { print }' "$1" |
    sed -E '3s/^ {40}[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4} {6}$/<date>/'
}

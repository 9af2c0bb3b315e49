# Shared helpers for end-to-end tests: the private X session of tools/xsession.sh and a
# pass/fail tally.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh"

passed=0
failed=0

check() {  # check "what" command...
  local what="$1"; shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $what"; else failed=$((failed + 1)); echo "FAIL: $what"; fi
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# Several conditions go to check as one: check "what" eval '[ a ] && [ b ]'.

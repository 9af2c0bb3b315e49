#!/usr/bin/env bash
# The check CI runs in a root of another Debian release (./dev test-in): the set-up and build, the
# quick tests and one end-to-end program test. That test must really run: where it skips, the
# suite's packages are missing a tool the set-up should have installed, and the check fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/dev" setup
cd "$here/build"
status=0
echo "== the quick tests"
ctest --output-on-failure -j "$(nproc)" -L 'unit|form' || status=1
echo "== one end-to-end program test"
log="$(mktemp)"
ctest --output-on-failure -R '^e2e_mouthclock$' | tee "$log" || status=1
if ! grep -Eq 'Test +#[0-9]+: e2e_mouthclock \.+ +Passed' "$log"; then
  echo "quick-check.sh: e2e_mouthclock did not run and pass"
  status=1
fi
rm -f "$log"
exit "$status"

# Shared helpers for end-to-end tests: the private X session of tools/xsession.sh and a
# pass/fail tally.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh"

passed=0
failed=0

check() {  # check "what" command...; returns the command's success
  local what="$1"; shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $what"; else failed=$((failed + 1)); echo "FAIL: $what"; return 1; fi
}

# The program launched last is still running; when it is gone, the failure says how it ended and
# what it wrote on stderr.
check_running() { check "$1" running || program_report; }

# check_exit "what" STATUS: the program ended (see wait_exit) with that exit status; a failure
# says the status it had (or that it still runs) and its stderr.
check_exit() { check "$1" [ "$status" = "$2" ] || program_report; }

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# Where the pointer is, as "x,y" in the client window's coordinates.
pointer_in_window() {
  local mx my wx wy
  eval "$(xdotool getmouselocation --shell | sed -n 's/^X=/mx=/p; s/^Y=/my=/p')"
  eval "$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null | sed -n 's/^X=/wx=/p; s/^Y=/wy=/p')"
  echo "$((mx - ${wx:-0})),$((my - ${wy:-0}))"
}

# Dark pixels in a client-area rectangle (x y w h): text drawn there.
dark_pixels() {
  import -window "$wid" -crop "$3x$4+$1+$2" +repage png:- 2>/dev/null |
    convert png:- -colorspace Gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:
}

# A fingerprint of what a client-area rectangle (x y w h) shows.
region_hash() { import -window "$wid" -crop "$3x$4+$1+$2" +repage -depth 8 rgb:- 2>/dev/null | md5sum; }
# contrast X Y W H: the WCAG 2 contrast ratio of the pixel of a client-area rectangle that stands
# out most from the rectangle's commonest colour (its back), as "ratio back".
contrast() {
  import -window "$wid" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- 2>/dev/null | python3 -c '
import collections, re, sys
def lum(c):
    f = lambda v: v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    return 0.2126 * f(c[0] / 255) + 0.7152 * f(c[1] / 255) + 0.0722 * f(c[2] / 255)
def ratio(a, b):
    return (max(lum(a), lum(b)) + 0.05) / (min(lum(a), lum(b)) + 0.05)
pixels = [tuple(map(int, m.group(1, 2, 3))) for m in re.finditer(r"\((\d+),(\d+),(\d+)", sys.stdin.read())]
back = collections.Counter(pixels).most_common(1)[0][0]
print("%.2f" % max(ratio(p, back) for p in pixels), "%d,%d,%d" % back)'
}
# readable "what" X Y W H: text in the rectangle contrasts 4.5:1 or more with its back.
readable() {
  local what="$1" got
  shift
  got="$(contrast "$@")"
  check "$what is readable (${got% *}:1 on ${got#* })" python3 -c "import sys; sys.exit(${got% *} < 4.5)"
}

# Several conditions go to check as one: check "what" eval '[ a ] && [ b ]'.

# differs FROM command...: the command's output is no longer FROM (for wait_for: a region
# repainted, a line rewritten).
differs() { local from="$1"; shift; [ "$("$@")" != "$from" ]; }

# catches PID SIGNAL: the process has a handler for the signal (its bit in SigCgt).
catches() {
  local mask
  mask="$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null)"
  [ -n "$mask" ] && (((16#$mask >> ($(kill -l "$2") - 1)) & 1))
}

# The beeps heard in the SECONDS after a first one: a cadence measured from a beep heard, not
# from a guess at when the program is up.
beeps_after_first() { "$BELLCOUNT" --after-first "$1" | tail -n 1; }

# bells_from_first SECONDS: counts in the background, like beeps_after_first, and returns once the
# first beep is heard (or the counter gave up), so that what is done meanwhile falls in the span.
# bells_counted waits for the count (its line in the file: it may run in a subshell, where wait
# does not reach the counter).
bells_from_first() {
  "$BELLCOUNT" --after-first "$1" >"$tmp/bells" &
  bells_pid=$!
  wait_for 400 eval 'grep -qx first "$tmp/bells" || ! kill -0 "$bells_pid" 2>/dev/null'
}
bells_counted() {
  wait_for 600 eval '[[ "$(tail -n 1 "$tmp/bells")" =~ ^[0-9]+$ ]]'
  tail -n 1 "$tmp/bells"
}

# spawn_with PREP [env assignments...] binary: like spawn, in a subshell that inherits no
# descriptor above 2 and first runs PREP (a redirection closing fds 0-2, a ulimit).
spawn_with() {
  local prep="$1"; shift
  (
    for fd in $(ls "/proc/$BASHPID/fd"); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done 2>/dev/null
    eval "$prep"
    exec env "$@"
  ) </dev/null >"$tmp/app.out" 2>"$tmp/app.err" &
  spawned
}

# stop_app [TENTHS]: ends the running program, whatever state a row left it in: SIGTERM, and
# SIGKILL when it has not ended after TENTHS (5 s by default). Sets status.
stop_app() {
  [ -n "${app_pid:-}" ] || return 0
  running && kill -TERM "$app_pid" 2>/dev/null
  wait_exit "${1:-50}"
  if [ "$status" = running ]; then kill -9 "$app_pid" 2>/dev/null; wait_exit; fi
  return 0
}

# A window wholly covered by another paints nothing (its beep goes on) and is painted whole, as it
# stands by then, once it is uncovered; under a compositing manager, which keeps every window's
# pixels, covering changes nothing.
. "$(dirname "$0")/lib.sh"
bin="$1"
cover="$2"
start_x

# Bytes the program has written so far: nearly all of it to the X server.
written() { awk '/^wchar:/ {print $2}' "/proc/$app_pid/io"; }
# bytes_in SECONDS: what it wrote over a span that starts now.
bytes_in() {
  local from
  from="$(written)"
  sleep "$1"
  echo $(($(written) - from))
}
# The cover's colour left anywhere in the client window: a part not painted since uncovering.
cover_colour_left() {
  import -window "$wid" -depth 8 txt:- 2>/dev/null | tail -n +2 | grep -qi '#FF00FF'
}

run_cover() {
  "$cover" >"$tmp/cover.out" &
  cover_pid=$!
  wait_for 100 grep -qx covered "$tmp/cover.out"
}

for program in mouthclock tickboard panelclock timer; do
  launch "$bin/$program"
  size="$(client_size)"
  whole=$((${size%x*} * ${size#*x} * 4))
  bytes_in 2 >/dev/null  # past what follows start-up
  visible="$(bytes_in 3)"
  check "$program: visible, it sends its ticks ($visible bytes in 3 s)" [ "$visible" -gt 300 ]

  run_cover
  settled  # the program has had the visibility change
  covered="$(bytes_in 3)"
  # A bell is a 4-byte request: three or four of them, and no pixels.
  check "$program: covered, it sends no pixels ($covered bytes in 3 s)" [ "$covered" -le 24 ]
  [ "$program" = panelclock ] || {
    n="$(beeps_after_first 2.2)"
    check "$program: covered, it beeps on ($n in 2.2 s)" eval '[ "$n" -ge 1 ] && [ "$n" -le 3 ]'
  }

  before="$(written)"
  kill "$cover_pid"; wait "$cover_pid" 2>/dev/null
  settled
  sent=$(($(written) - before))
  check "$program: uncovered, it paints the whole window at once ($sent bytes, the window $whole)" \
    [ "$sent" -ge "$whole" ]
  check "$program: nothing of the cover is left on it" eval '! cover_colour_left'
  check_running "$program: still running"
  kill -TERM "$app_pid"; wait_exit
done

if command -v xcompmgr >/dev/null; then
  xcompmgr >"$tmp/xcompmgr.log" 2>&1 &
  comp_pid=$!
  wait_for 100 "$cover" --compositing
  launch "$bin/mouthclock"
  bytes_in 2 >/dev/null
  visible="$(bytes_in 3)"
  run_cover
  settled
  covered="$(bytes_in 3)"
  # Its ticks go on being sent as when visible (the visible rows above need 300 bytes too).
  check "under a compositing manager covering changes nothing ($covered bytes covered, $visible visible, in 3 s)" \
    eval '[ "$visible" -gt 300 ] && [ "$covered" -gt 300 ]'

  kill "$cover_pid" "$comp_pid"; wait "$cover_pid" "$comp_pid" 2>/dev/null
  kill -TERM "$app_pid"; wait_exit
else
  echo "skip: no xcompmgr, so no row under a compositing manager"
fi

finish

# Faults every installed program meets: no display, signals, the X server going away, and the
# wall clock jumping while the beeps keep their cadence.
. "$(dirname "$0")/lib.sh"
bindir="$1"
programs=()
for p in mouthclock panelclock burstpane timer tickboard; do [ -x "$bindir/$p" ] && programs+=("$p"); done
tmp="$(mktemp -d)"

for p in "${programs[@]}"; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bindir/$p" >"$tmp/out" 2>"$tmp/err"
  st=$?
  check "$p without a display: status $st, not 0 and not a crash" eval '[ "$st" -ne 0 ] && [ "$st" -lt 128 ]'
  check "$p without a display: one clear line on stderr" \
    eval '[ "$(grep -vc "^QStandardPaths" "$tmp/err")" -eq 1 ] && grep -q "^$p: no display" "$tmp/err"'
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97531 "$bindir/$p" >"$tmp/out" 2>"$tmp/err"
  st=$?
  check "$p with an unreachable display: status $st and one line naming it" \
    eval '[ "$st" -ne 0 ] && [ "$st" -lt 128 ] && grep -q "^$p: cannot open display :97531" "$tmp/err"'
done

start_x
for p in "${programs[@]}"; do
  for sig in TERM INT; do
    launch "$bindir/$p"
    kill -"$sig" "$app_pid"
    wait_exit 20
    want=$((128 + $(kill -l "$sig")))
    check "$p ends promptly and cleanly on SIG$sig ($status)" [ "$status" = "$want" ]
  done
done

# The wall clock jumps back an hour and forward a day: the beeps keep one a second.
stamp="$tmp/faketime"
echo "@2029-08-05 09:00:00" >"$stamp"
launch LD_PRELOAD="$faketime_lib" FAKETIME_TIMESTAMP_FILE="$stamp" FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 \
  "$bindir/mouthclock"
"$BELLCOUNT" 5.2 >"$tmp/bells" &
bells=$!
sleep 1.5; echo "@2029-08-05 08:00:00" >"$stamp"
sleep 1.5; echo "@2029-08-06 08:00:00" >"$stamp"
wait "$bells"
n="$(tail -n 1 "$tmp/bells")"
check "beeps keep their cadence across clock jumps ($n in 5.2 s)" eval '[ "$n" -ge 4 ] && [ "$n" -le 6 ]'
kill "$app_pid"; wait_exit

# The X server goes away under a running program: it ends, without a crash.
launch "$bindir/mouthclock"
kill "$wm_pid" "$xvfb_pid"; wm_pid="" xvfb_pid=""
wait_exit 50
check "the X server going away ends it without a crash ($status)" eval '[ "$status" != running ] && [ "$status" -lt 128 ]'

finish

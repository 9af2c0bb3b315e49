# Signals every program meets (bursts, nohup, a stopped X server): the rows of one signal, named
# as kill names it (TERM, INT, HUP), the second argument.
. "$(dirname "$0")/common.sh"
signal="$2"
start_x

# Rows: what | launched through | signal | how many | status wanted ("running": it goes on) |
# what is done to the X server meanwhile.
# A background job of this script starts with SIGINT ignored (and, run under nohup, with SIGHUP
# too), and the programs keep a signal they inherit ignored; SIGINT and SIGHUP are sent as a
# terminal sends them, to a program that has them as it should.
cat >"$tmp/signals-default" <<'PY'
#!/usr/bin/env python3
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
signal.signal(signal.SIGHUP, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])
PY
chmod +x "$tmp/signals-default"
signal_rows=(
  "SIGTERM||TERM|1|143|"
  "SIGINT from a terminal|$tmp/signals-default|INT|1|130|"
  "SIGINT in a background job||INT|1|running|"
  "a burst of 5000 SIGHUP|$tmp/signals-default|HUP|5000|129|"
  "SIGHUP under nohup|nohup|HUP|1|running|"
  "SIGTERM with the X server stopped||TERM|1|143|stop"
)
rows=0
for p in "${programs[@]}"; do
  for row in "${signal_rows[@]}"; do
    IFS='|' read -r what through sig count want xserver <<<"$row"
    [ "$sig" = "$signal" ] || continue
    rows=$((rows + 1))
    # shellcheck disable=SC2086
    try_launch $through "$bindir/$p" || { check "$p: $what" false; stop_app; continue; }
    # The window shows after the handlers are in place; this says so directly.
    wait_for 300 catches "$app_pid" TERM || echo "   $p has no SIGTERM handler"
    [ "$xserver" = stop ] && kill -STOP "$xvfb_pid"
    for _ in $(seq "$count"); do kill -"$sig" "$app_pid" 2>/dev/null || break; done
    # One to go on is watched for 5 s; one to end gets long enough, and a hang still fails it.
    if [ "$want" = running ]; then wait_exit 50; else wait_exit; fi
    [ "$xserver" = stop ] && kill -CONT "$xvfb_pid"
    check "$p: $what ($status)" [ "$status" = "$want" ] || { [ "$status" != running ] && program_report; }
    if [ "$status" = running ]; then
      kill -TERM "$app_pid"; wait_exit
      check "$p: after $what it still ends on SIGTERM ($status)" [ "$status" = 143 ]
    fi
    stop_app
  done
done
check "rows for SIG$signal ($rows)" [ "$rows" -gt 0 ]
finish

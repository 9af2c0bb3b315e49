# Each program started from its desktop entry as a launcher does, with a startup-notification ID:
# once its window is shown it ends the launch feedback for that ID, as the entry's StartupNotify
# promises.
. "$(dirname "$0")/lib.sh"
bindir="$1" apps="$2" watcher="$3"
start_x
for p in mouthclock panelclock burstpane timer tickboard; do
  [ -x "$bindir/$p" ] || continue
  entry="$apps/$p.desktop"
  check "$p's entry asks for startup notification" grep -qx 'StartupNotify=true' "$entry"
  exec_line="$(sed -n 's/^Exec=//p' "$entry")"
  "$watcher" 60 >"$tmp/startup.log" 2>&1 &
  watch_pid=$!
  wait_for 300 grep -q '^listening$' "$tmp/startup.log"
  id="e2e-$p-$$_TIME0"
  launch DESKTOP_STARTUP_ID="$id" "$bindir/${exec_line%% *}"
  # The message may trail the map by a moment; wait for it, not for a fixed time.
  wait_for 300 grep -q "^remove: ID=$id\$" "$tmp/startup.log"
  check "$p ends the launch feedback of its ID" grep -q "^remove: ID=$id\$" "$tmp/startup.log" ||
    sed 's/^/   | /' "$tmp/startup.log"
  kill "$watch_pid" 2>/dev/null; wait "$watch_pid" 2>/dev/null
  kill -TERM "$app_pid"; wait_exit
done
finish

# Every installed program read through a real accessibility client: a private session bus, the
# accessibility bus launched on it, and a client walking each window over that bus.
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${A11Y_PRIVATE_BUS:-}" ]; then
  # A session bus of the test's own, gone with it.
  exec env A11Y_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
. "$here/lib.sh"
bindir="$1"

start_x
# Without DISPLAY the launcher leaves the X server alone: programs find the bus on the session bus.
# Its socket goes in a runtime folder of the test's own, not in one shared with other sessions.
mkdir -m 700 "$tmp/run"
env -u DISPLAY XDG_RUNTIME_DIR="$tmp/run" /usr/libexec/at-spi-bus-launcher --launch-immediately >"$tmp/bus.log" 2>&1 &
bus_pid=$!
trap 'kill "$bus_pid" 2>/dev/null; cleanup' EXIT
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done

for p in mouthclock panelclock burstpane timer tickboard; do
  [ -x "$bindir/$p" ] || continue
  launch_at "2029-08-05 09:00:00" QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$bindir/$p"
  check "$p has the keyboard at start, with no click" wait_for 300 eval '[ "$(xdotool getwindowfocus)" = "$wid" ]'
  check "$p read through the accessibility bus" /usr/bin/python3 "$here/a11y.py" "$p" "$app_pid" "$(window_name)" "$(client_size)"
  kill -TERM "$app_pid" 2>/dev/null
  wait_exit
done

finish

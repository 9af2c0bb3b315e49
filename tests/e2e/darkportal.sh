# The desktop's dark preference (the settings portal's org.freedesktop.appearance color-scheme) on
# a Qt that follows it (6.5 and later): panelclock starts light, turns dark while it runs when the
# preference changes to dark, and back, every text readable throughout.
# usage: darkportal.sh BINDIR FAKEPORTAL [SCREENSHOT_DIR]
. "$(dirname "$0")/lib.sh"
bindir="$1" fakeportal="$2" shots="${3:-}"
qt="$(qtpaths6 --qt-query QT_VERSION 2>/dev/null || qtpaths --qt-query QT_VERSION 2>/dev/null)"
if [ -z "$qt" ] || [ "$(printf '%s\n' 6.5 "$qt" | sort -V | head -n 1)" != 6.5 ]; then
  echo "skipped: Qt ${qt:-(version unknown)} has no colour scheme of the desktop's (it came with 6.5)"
  exit 77
fi
start_x
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-daemon --session --fork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-pid=4 4>"$tmp/bus.pid"
bus_pid="$(cat "$tmp/bus.pid")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
mkfifo "$tmp/portal.in"
"$fakeportal" org.freedesktop.appearance color-scheme u0 <"$tmp/portal.in" >"$tmp/portal.out" 2>&1 &
portal_pid=$!
exec 5>"$tmp/portal.in"
trap 'exec 5>&-; kill "$portal_pid" "$bus_pid" 2>/dev/null; cleanup' EXIT
wait_for 100 grep -q ready "$tmp/portal.out"
say() {
  local before
  before="$(grep -c ready "$tmp/portal.out")"
  echo "org.freedesktop.appearance color-scheme $1" >&5
  wait_for 100 eval '[ "$(grep -c ready "$tmp/portal.out")" -gt "$before" ]'
}

face() { local c; c="$(pixel 3 3)"; IFS=, read -r r g b <<<"$c"; [ $((r + g + b)) -lt 240 ] && echo dark || echo light; }
all_readable() {
  readable "$1: the title 电子台历" 100 39 110 22
  readable "$1: the date line" 24 74 260 24
  readable "$1: the weekday" 120 226 70 28
  readable "$1: the time line" 40 264 240 28
  readable "$1: 显示日期" 60 323 58 16
  readable "$1: 结束" 220 323 58 16
}

# GNOME's theme plugin of Qt is the one that reads the portal's colour scheme.
launch_at "2029-08-05 09:00:00" XDG_CURRENT_DESKTOP=GNOME "$bindir/panelclock"
click_at 89 330   # 显示日期
click_at 169 330  # 显示星期
# The date and weekday shown, and the time line filled by its first tick.
wait_for 300 eval '[ "$(dark_pixels 24 74 230 24)" -gt 0 ] && [ "$(dark_pixels 40 264 240 28)" -gt 0 ]'
check "no preference: the form's light face ($(pixel 3 3))" [ "$(face)" = light ]
[ -n "$shots" ] && screenshot "$shots/panelclock-light.png"
all_readable "light"
say u1
check "prefer-dark, while it runs: the form turns dark ($(pixel 3 3))" wait_for 100 eval '[ "$(face)" = dark ]'
settled
[ -n "$shots" ] && screenshot "$shots/panelclock-dark.png"
all_readable "dark"
say u0
check "no preference again: light ($(pixel 3 3))" wait_for 100 eval '[ "$(face)" = light ]'
kill -TERM "$app_pid"; wait_exit
check_exit "SIGTERM ends it with status 143" 143

finish

# The beep follows the desktop's sound setting where the program plays it itself (the sound event
# under Wayland and Xwayland): none while the settings portal says GNOME's event-sounds or
# audible-bell is off, or the XSETTINGS manager says Net/EnableEventSounds 0, and back as soon as
# they say on again. Plays are counted as the sound server's new sink inputs; ticks as the window's
# commits (Wayland) or repaints (Xwayland), so that "none" spans ticks that did come.
# usage: eventsounds.sh BINDIR FAKEPORTAL
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/wayland-session.sh"
bindir="$1" fakeportal="$2"
p=mouthclock

tmp="$(mktemp -d)"
wayland_session_dir
weston --backend=headless-backend.so --socket=wl-forms --idle-time=0 --no-config --xwayland >"$tmp/weston.log" 2>&1 &
weston_pid=$! session_parent=$BASHPID
display=""
wait_for 100 eval 'display="$(sed -n "s/.*xserver listening on display \(:[0-9]*\).*/\1/p" "$tmp/weston.log")"; [ -n "$display" ]' ||
  { echo "weston did not start Xwayland"; cat "$tmp/weston.log"; exit 1; }
export WAYLAND_DISPLAY=wl-forms DISPLAY="$display"
start_sound_server
LC_ALL=C pactl subscribe >"$tmp/events" 2>&1 &
events_pid=$!
wait_for 100 eval 'pactl info >/dev/null; [ -s "$tmp/events" ]'
plays() { grep -c "^Event 'new' on sink-input" "$tmp/events"; }

# A session bus of the test's own, for the portal.
dbus-daemon --session --fork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-pid=4 4>"$tmp/bus.pid"
bus_pid="$(cat "$tmp/bus.pid")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
portal_pid="" xsettings_pid=""
end_all() {
  kill "$events_pid" "$bus_pid" 2>/dev/null
  [ -n "$portal_pid" ] && kill "$portal_pid" 2>/dev/null
  [ -n "$xsettings_pid" ] && kill "$xsettings_pid" 2>/dev/null
  wayland_session_stop
}
trap end_all EXIT

# start_portal EVENT_SOUNDS AUDIBLE_BELL: the portal with GNOME's two keys; say NS KEY VALUE
# changes one, and returns once the portal has sent the change.
start_portal() {
  [ -n "$portal_pid" ] && { exec 5>&-; kill "$portal_pid"; wait "$portal_pid" 2>/dev/null; }
  rm -f "$tmp/portal.in"; mkfifo "$tmp/portal.in"
  "$fakeportal" org.gnome.desktop.sound event-sounds "$1" org.gnome.desktop.wm.preferences audible-bell "$2" \
    <"$tmp/portal.in" >"$tmp/portal.out" 2>&1 &
  portal_pid=$!
  exec 5>"$tmp/portal.in"
  wait_for 100 grep -q ready "$tmp/portal.out"
}
say() {
  local before
  before="$(grep -c ready "$tmp/portal.out")"
  echo "$*" >&5
  wait_for 100 eval '[ "$(grep -c ready "$tmp/portal.out")" -gt "$before" ]'
}

# Ticks: the window's commits under Wayland (the client library's log), its repaints under X.
# (libwayland 1.23 on names the object interface#id, before interface@id)
commits() { grep -c -E -- "-> wl_surface[@#][0-9]+\.commit\(" "$tmp/app.err"; }
ticks_go_by() {  # ticks_go_by N: returns once N more ticks have come
  if [ "$mode" = wayland ]; then
    local from ticks="$1"; from="$(commits)"
    wait_for 300 eval '[ "$(commits)" -ge $((from + ticks)) ]'
  else
    local i h
    for i in $(seq "$1"); do h="$(region_hash 0 0 297 348)"; wait_for 300 differs "$h" region_hash 0 0 297 348 || return 1; done
  fi
}
# silent_for N: N ticks without a play.
silent_for() {
  local from; from="$(plays)"
  ticks_go_by "$1" || { echo "   no $1 ticks came"; return 1; }
  [ "$(plays)" = "$from" ] || { echo "   $(($(plays) - from)) plays"; return 1; }
}
# sounding: plays come again, one after another.
sounding() { local from; from="$(plays)"; wait_for 300 eval '[ "$(plays)" -ge $((from + 2)) ]'; }

start_mode() {
  mode="$1"
  mkdir -p "$tmp/home"
  if [ "$mode" = wayland ]; then
    launch_wayland HOME="$tmp/home" WAYLAND_DEBUG=client "$bindir/$p"
    wait_for 300 eval '[ "$(commits)" -gt 0 ] || ! running'
  else
    launch HOME="$tmp/home" QT_QPA_PLATFORM=xcb "$bindir/$p"
  fi
}
stop() { kill -TERM "$app_pid"; wait_exit; check_exit "$mode: SIGTERM ends it with status 143" 143; }

# ---- The settings portal, under Wayland and Xwayland ---------------------------------------------
# Rows: event-sounds | audible-bell | what is heard from the start.
portal_rows=("true|true|sounding" "false|true|silent" "true|false|silent")
for mode in wayland xwayland; do
  for row in "${portal_rows[@]}"; do
    IFS='|' read -r sounds bell heard <<<"$row"
    start_portal "$sounds" "$bell"
    start_mode "$mode"
    if [ "$heard" = sounding ]; then
      check "$mode, event-sounds $sounds, audible-bell $bell: a sound a tick" sounding
      say org.gnome.desktop.sound event-sounds false
      ticks_go_by 1  # one in flight as it changed
      check "$mode, event-sounds turned off: none for 3 ticks" silent_for 3
      say org.gnome.desktop.sound event-sounds true
      check "$mode, event-sounds turned on again: a sound a tick" sounding
    else
      check "$mode, event-sounds $sounds, audible-bell $bell: none for 3 ticks from the start" silent_for 3
      [ "$sounds" = false ] && key="org.gnome.desktop.sound event-sounds" || key="org.gnome.desktop.wm.preferences audible-bell"
      say "$key" true
      check "$mode, ${key#* } turned on: a sound a tick" sounding
    fi
    stop
  done
done

# ---- XSETTINGS, under Xwayland -----------------------------------------------------------------
# The portal says on; the X settings manager says off, then (its file changed, SIGHUP) on.
start_portal true true
if command -v xsettingsd >/dev/null; then
  echo "Net/EnableEventSounds 0" >"$tmp/xsettings"
  xsettingsd -c "$tmp/xsettings" >"$tmp/xsettingsd.log" 2>&1 &
  xsettings_pid=$!
  wait_for 100 eval 'DISPLAY="$display" xprop -root _XSETTINGS_S0 >/dev/null 2>&1 || DISPLAY="$display" xdotool search --class xsettingsd >/dev/null 2>&1 || grep -qi "took ownership\|created window" "$tmp/xsettingsd.log"'
  start_mode xwayland
  check "xwayland, Net/EnableEventSounds 0: none for 3 ticks from the start" silent_for 3
  echo "Net/EnableEventSounds 1" >"$tmp/xsettings"
  kill -HUP "$xsettings_pid"
  check "xwayland, Net/EnableEventSounds turned 1: a sound a tick" sounding
  stop
else
  echo "skipped the XSETTINGS rows: xsettingsd is not installed"
fi

finish

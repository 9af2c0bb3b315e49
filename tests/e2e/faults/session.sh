# The desktop session going wrong around a running program: no session bus, its window destroyed
# by another client, the wall clock jumping while the beeps keep their cadence, the X server going
# away.
. "$(dirname "$0")/common.sh"
start_x

# A bus daemon launched for this display owns the selection the bus library names after the user
# and the machine (how it finds that daemon again); none of the programs may have started one.
bus_launched_on_display() {
  python3 - <<'PY'
import ctypes, os, pwd, sys
machine = next(open(f).read().strip() for f in ("/var/lib/dbus/machine-id", "/etc/machine-id") if os.path.exists(f))
name = "_DBUS_SESSION_BUS_SELECTION_%s_%s" % (pwd.getpwuid(os.getuid()).pw_name, machine)
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = ctypes.c_void_p(x.XOpenDisplay(None))
owner = x.XGetSelectionOwner(d, ctypes.c_ulong(x.XInternAtom(d, name.encode(), 0)))
sys.exit(0 if owner else 1)
PY
}
for p in "${programs[@]}"; do
  # No session bus: no daemon launched (it would register itself on the display) and nothing
  # written under HOME, with the accessibility bridge asked for. The font library keeps a cache
  # of its own where the system's is not current (as on a machine whose fonts were just
  # installed); it goes to a cache folder of its own, and nothing else may appear there.
  home="$tmp/home-$p" cache="$tmp/cache-$p"; mkdir -p "$home" "$cache"
  if try_launch -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_CACHE_HOME="$cache" XDG_RUNTIME_DIR="$rt" \
    QT_ACCESSIBILITY=1 "$bindir/$p"; then
    # Anything started after the first paint is watched for half a second; one that shows ends
    # the watch.
    wait_for 5 eval 'files="$({ find "$home" -mindepth 1; find "$cache" -mindepth 1 -maxdepth 1 ! -name fontconfig; } | head -n 3 | tr "\n" " ")"
                     [ -n "$files" ] || bus_launched_on_display'
    check "$p without a session bus: no daemon, no files in HOME ($files)" \
      eval '[ -z "$files" ] && ! bus_launched_on_display'
  else
    check "$p without a session bus: comes up" false
  fi
  stop_app

  # The window destroyed by another client, as a lost X server: status 1 and one line.
  if try_launch "$bindir/$p"; then
    python3 - "$wid" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x.XOpenDisplay(None))
x.XDestroyWindow(d, ctypes.c_ulong(int(sys.argv[1], 0)))
x.XSync(d, 0)
PY
    wait_exit
    check "$p ends when another client destroys its window ($status: $(own_lines "$tmp/app.err" | tr '\n' '|'))" \
      eval '[ "$status" = 1 ] && [ "$(own_lines "$tmp/app.err" | wc -l)" -eq 1 ] && own_lines "$tmp/app.err" | grep -q "^$p: .*window was destroyed"'
  else
    check "$p: comes up to have its window destroyed" false
  fi
  stop_app
done

# The wall clock jumps back an hour and forward a day: the beeps keep one a second. The jumps fall
# 1.5 s and 3 s into the span counted.
stamp="$tmp/faketime"
echo "@2029-08-05 09:00:00" >"$stamp"
launch LD_PRELOAD="$faketime_lib" FAKETIME_TIMESTAMP_FILE="$stamp" FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 \
  "$bindir/mouthclock"
bells_from_first 5.2  # the span starts at a beep heard
sleep 1.5; echo "@2029-08-05 08:00:00" >"$stamp"
sleep 1.5; echo "@2029-08-06 08:00:00" >"$stamp"
n="$(bells_counted)"
check "beeps keep their cadence across clock jumps ($n in 5.2 s)" eval '[ "$n" -ge 4 ] && [ "$n" -le 6 ]'
stop_app

# The X server goes away under a running program: it ends, without a crash.
launch "$bindir/mouthclock"
kill "$wm_pid" "$xvfb_pid"; wm_pid="" xvfb_pid=""
wait_exit
check "the X server going away ends it without a crash ($status)" eval '[ "$status" != running ] && [ "$status" -lt 128 ]' ||
  program_report
finish

# Faults every installed program meets: no display or a stale one, a command line it does not
# take, signals (bursts, nohup, a stopped X server), no Chinese font, no session bus, its window
# destroyed by another client, the X server going away, the wall clock jumping while the beeps
# keep their cadence, closed standard streams, low limits of descriptors and memory, and a terminal
# whose charset is GB18030.
. "$(dirname "$0")/lib.sh"
bindir="$1"
programs=()
for p in mouthclock panelclock burstpane timer tickboard; do [ -x "$bindir/$p" ] && programs+=("$p"); done
tmp="$(mktemp -d)"  # start_x makes a new one for the rows under X
first_tmp="$tmp"
rt="$(mktemp -d)"  # a runtime folder (XDG_RUNTIME_DIR) with no bus and a dead Wayland socket

# What a program that is gone left behind: its status and its stderr.
gone() { echo "   $1 ended with status $2; its stderr:"; sed 's/^/   | /' "$3"; }

# Lines on stderr that are not the toolkit's notes about the environment, nor a sanitizer's list of
# the leak suppressions it used (from a dashed line with "Suppressions used:" to the next dashed
# line and the empty line after it).
own_lines() {
  awk 'skip == 2 { skip = 0; if ($0 == "") next }
       skip == 1 { if ($0 ~ /^-+$/) skip = 2; next }
       held != "" { if ($0 == "Suppressions used:") { held = ""; skip = 1; next } print held; held = "" }
       /^-+$/ { held = $0; next }
       !/^QStandardPaths/ { print }
       END { if (held != "") print held }' "$1"
}

# try_launch [env assignments...] binary [args]: like launch, but a program that ends or shows no
# window fails the row (status and stderr shown) instead of the script.
try_launch() {
  env "$@" >"$tmp/app.out" 2>"$tmp/app.err" &
  app_pid=$!
  wid=""
  for _ in $(seq 600); do
    wid="$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1 || true)"
    [ -n "$wid" ] && { wait_managed "$wid" && settled && return 0; echo "   the window was not taken in, or does not answer"; break; }
    running || break
    sleep 0.1
  done
  if running; then echo "   no window appeared"; kill -9 "$app_pid"; wait "$app_pid" 2>/dev/null; app_pid=""; return 1; fi
  wait "$app_pid"; local st=$? name=program a
  for a in "$@"; do [[ "$a" == "$bindir/"* ]] && name="$(basename "$a")"; done
  gone "$name" "$st" "$tmp/app.err"; app_pid=""
  return 1
}

# Ends the running program, whatever state the row left it in.
stop_app() {
  [ -n "${app_pid:-}" ] || return 0
  kill -TERM "$app_pid" 2>/dev/null; wait_exit 50
  [ "$status" = running ] && { kill -9 "$app_pid"; wait "$app_pid" 2>/dev/null; app_pid=""; }
  return 0
}

# ---- Displays ----------------------------------------------------------------------------------
# Rows: what | environment (env arguments) | status wanted ("running" for one that runs) | first
# line wanted on stderr (a pattern; "" for none).
chmod 700 "$rt"
# A socket left behind by a compositor that has gone: the file is there, nothing answers.
python3 -c "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" "$rt/wayland-stale"
display_rows=(
  "without a display|-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM|1|^P: no display"
  "with an unreachable display|-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97531|1|^P: cannot open display :97531"
  "with a stale WAYLAND_DISPLAY and no DISPLAY|-u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR=$rt WAYLAND_DISPLAY=wayland-stale|1|^P: cannot connect to the Wayland display wayland-stale"
  "with QT_QPA_PLATFORM=wayland and nothing there|-u DISPLAY QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=$rt WAYLAND_DISPLAY=wayland-stale|1|^P: cannot connect to the Wayland display"
  "with a platform that does not exist|-u DISPLAY QT_QPA_PLATFORM=nosuch|1|^P: cannot start the window system platform \"nosuch\""
  "under the offscreen platform|-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen|running|"
)
for p in "${programs[@]}"; do
  for row in "${display_rows[@]}"; do
    IFS='|' read -r what envs want line <<<"$row"
    line="${line//P/$p}"
    # shellcheck disable=SC2086
    env $envs "$bindir/$p" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    st=running
    # One that is to end gets long enough to, however slow its start; one that is to run is seen
    # running for two seconds from when its signal handlers are in place.
    if [ "$want" = running ]; then
      wait_for 300 eval 'catches "$pid" TERM || ! kill -0 "$pid" 2>/dev/null'
      limit=20
    else
      limit=300
    fi
    for _ in $(seq "$limit"); do kill -0 "$pid" 2>/dev/null || { wait "$pid"; st=$?; break; }; sleep 0.1; done
    if [ "$st" = running ]; then
      kill -TERM "$pid"
      wait_for 100 eval '! kill -0 "$pid" 2>/dev/null'
      kill -0 "$pid" 2>/dev/null && kill -9 "$pid"; wait "$pid"; end=$?
      check "$p $what: runs, and ends on SIGTERM ($end)" eval '[ "$want" = running ] && [ "$end" = 143 ] && [ -z "$(own_lines "$tmp/err")" ]'
    else
      check "$p $what: status $st, one line" eval '[ "$st" = "$want" ] && [ "$(own_lines "$tmp/err" | wc -l)" -eq 1 ] && own_lines "$tmp/err" | grep -q "$line"'
    fi
    [ "${failed_before:-0}" = "$failed" ] || gone "$p" "$st" "$tmp/err"
    failed_before=$failed
  done
done

start_x

# A stale WAYLAND_DISPLAY where DISPLAY works: the program comes up on X, quietly.
for p in "${programs[@]}"; do
  if try_launch XDG_RUNTIME_DIR="$rt" WAYLAND_DISPLAY=wayland-stale "$bindir/$p"; then
    check "$p with a stale WAYLAND_DISPLAY falls back to X11, quietly" eval '[ -z "$(own_lines "$tmp/app.err")" ]'
  else
    check "$p with a stale WAYLAND_DISPLAY falls back to X11" false
  fi
  stop_app
done

# ---- A command line the programs do not take -----------------------------------------------------
# Each row's options would change the program if Qt acted on them; it comes up on this X server
# as always, with one line saying that arguments are not taken.
mkdir -p "$tmp/plugins"; : >"$tmp/plugins/libevil.so"
sheet_colour="1,254,3"
echo "* { background-color: rgb($sheet_colour); color: rgb($sheet_colour); }" >"$tmp/sheet.qss"
arg_rows=(
  "-platformpluginpath DIR -platform evil|-platformpluginpath $tmp/plugins -platform evil"
  "-platform vnc|-platform vnc"
  "-display :dead|-display :dead"
  "-stylesheet FILE|-stylesheet $tmp/sheet.qss"
  "-stylesheet /dev/zero|-stylesheet /dev/zero"
)
# Pixels of one exact colour in the client window.
colour_pixels() {
  import -window "$wid" -depth 8 txt:- 2>/dev/null | grep -c "($1)"
}
# One program a row, in turn: the command line is read (or not) by the runtime they share.
i=0
for row in "${arg_rows[@]}"; do
    p="${programs[$((i++ % ${#programs[@]}))]}"
    IFS='|' read -r what args <<<"$row"
    # shellcheck disable=SC2086
    if try_launch "$bindir/$p" $args; then
      rss="$(awk '/^VmRSS/ {print $2}' "/proc/$app_pid/status")"
      n="$(colour_pixels "$sheet_colour")"
      check "$p $what: changes nothing (one line; ${rss} kB; $n pixels of the sheet's colour)" \
        eval '[ "$(own_lines "$tmp/app.err")" = "$p: takes no command-line arguments; ignoring them" ] && [ "$rss" -lt 400000 ] && [ "$n" -eq 0 ]'
    else
      check "$p $what: comes up on this X server" false
    fi
    stop_app
done

# ---- Signals -----------------------------------------------------------------------------------
# Rows: what | launched through | signal | how many | status wanted ("running": it goes on) |
# what is done to the X server meanwhile.
# A background job of this script starts with SIGINT ignored (and, run under nohup, with SIGHUP
# too), and the programs keep a signal they inherit ignored; SIGINT and SIGHUP are sent as a
# terminal sends them, to a program that has them as it should.
cat >"$tmp/signals-default" <<'EOF'
#!/usr/bin/env python3
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
signal.signal(signal.SIGHUP, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])
EOF
chmod +x "$tmp/signals-default"
signal_rows=(
  "SIGTERM||TERM|1|143|"
  "SIGINT from a terminal|$tmp/signals-default|INT|1|130|"
  "SIGINT in a background job||INT|1|running|"
  "a burst of 5000 SIGHUP|$tmp/signals-default|HUP|5000|129|"
  "SIGHUP under nohup|nohup|HUP|1|running|"
  "SIGTERM with the X server stopped||TERM|1|143|stop"
)
for p in "${programs[@]}"; do
  for row in "${signal_rows[@]}"; do
    IFS='|' read -r what through sig count want xserver <<<"$row"
    # shellcheck disable=SC2086
    try_launch $through "$bindir/$p" || { check "$p: $what" false; continue; }
    # The window shows after the handlers are in place; this says so directly.
    wait_for 300 catches "$app_pid" TERM || echo "   $p has no SIGTERM handler"
    [ "$xserver" = stop ] && kill -STOP "$xvfb_pid"
    for _ in $(seq "$count"); do kill -"$sig" "$app_pid" 2>/dev/null || break; done
    # One to go on is watched for 5 s; one to end gets long enough, and a hang still fails it.
    if [ "$want" = running ]; then wait_exit 50; else wait_exit; fi
    [ "$xserver" = stop ] && kill -CONT "$xvfb_pid"
    check "$p: $what ($status)" [ "$status" = "$want" ]
    [ "$status" != "$want" ] && [ "$status" != running ] && gone "$p" "$status" "$tmp/app.err"
    if [ "$status" = running ]; then
      kill -TERM "$app_pid"; wait_exit
      check "$p: after $what it still ends on SIGTERM ($status)" [ "$status" = 143 ]
    fi
    stop_app
  done
done

# ---- Fonts, bus, the window destroyed from outside -----------------------------------------------
# A bus daemon launched for this display owns the selection the bus library names after the user
# and the machine (how it finds that daemon again); none of the programs may have started one.
bus_launched_on_display() {
  python3 - <<'EOF'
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
EOF
}
cat >"$tmp/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$tmp/fontcache</cachedir></fontconfig>
EOF
for p in "${programs[@]}"; do
  # No face for Han characters: one line naming the package to install, and none naming a face.
  if try_launch FONTCONFIG_FILE="$tmp/fonts.conf" "$bindir/$p"; then
    check "$p without a Chinese font: one line naming fonts-noto-cjk ($(own_lines "$tmp/app.err" | head -n 3 | tr '\n' '|'))" \
      eval '[ "$(own_lines "$tmp/app.err" | wc -l)" -eq 1 ] && own_lines "$tmp/app.err" | grep -q "^$p: .*install fonts-noto-cjk"'
  else
    check "$p without a Chinese font: comes up" false
  fi
  stop_app

  # No session bus: no daemon launched (it would register itself on the display) and nothing
  # written under HOME, with the accessibility bridge asked for. The font library keeps a cache
  # of its own where the system's is not current (as on a machine whose fonts were just
  # installed); it goes to a cache folder of its own, and nothing else may appear there.
  home="$tmp/home-$p" cache="$tmp/cache-$p"; mkdir -p "$home" "$cache"
  if try_launch -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_CACHE_HOME="$cache" XDG_RUNTIME_DIR="$rt" \
    QT_ACCESSIBILITY=1 "$bindir/$p"; then
    sleep 0.5  # a moment from the first paint, for anything started after it
    files="$({ find "$home" -mindepth 1; find "$cache" -mindepth 1 -maxdepth 1 ! -name fontconfig; } | head -n 3 | tr '\n' ' ')"
    check "$p without a session bus: no daemon, no files in HOME ($files)" \
      eval '[ -z "$files" ] && ! bus_launched_on_display'
  else
    check "$p without a session bus: comes up" false
  fi
  stop_app

  # The window destroyed by another client, as a lost X server: status 1 and one line.
  if try_launch "$bindir/$p"; then
    python3 - "$wid" <<'EOF'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x.XOpenDisplay(None))
x.XDestroyWindow(d, ctypes.c_ulong(int(sys.argv[1], 0)))
x.XSync(d, 0)
EOF
    wait_exit
    check "$p ends when another client destroys its window ($status: $(own_lines "$tmp/app.err" | tr '\n' '|'))" \
      eval '[ "$status" = 1 ] && [ "$(own_lines "$tmp/app.err" | wc -l)" -eq 1 ] && own_lines "$tmp/app.err" | grep -q "^$p: .*window was destroyed"'
  else
    check "$p: comes up to have its window destroyed" false
  fi
  stop_app
done

# Chinese faces there, but not the ones the table names first: 宋体 maps to WenQuanYi Zen Hei,
# which zh_CN lists under its Chinese name; nothing is missing and nothing is said.
sed 's|</fontconfig>|<dir>/usr/share/fonts/truetype/wqy</dir></fontconfig>|; s|fontcache|fontcache-wqy|' "$tmp/fonts.conf" >"$tmp/wqy.conf"
if try_launch LC_ALL=zh_CN.UTF-8 FONTCONFIG_FILE="$tmp/wqy.conf" "$bindir/mouthclock"; then
  check "mouthclock with WenQuanYi only, under zh_CN: no false \"not installed\" ($(own_lines "$tmp/app.err" | tr '\n' '|'))" \
    eval '[ -z "$(own_lines "$tmp/app.err")" ]'
else
  check "mouthclock with WenQuanYi only: comes up" false
fi
stop_app

# The user's language where an installed font can show it, English otherwise: with no Chinese
# face, the one line under zh_CN is in English.
if try_launch -u LANGUAGE LC_ALL=zh_CN.UTF-8 FONTCONFIG_FILE="$tmp/fonts.conf" "$bindir/mouthclock"; then
  check "mouthclock under zh_CN without a Chinese font: the line in English ($(own_lines "$tmp/app.err" | tr '\n' '|'))" \
    eval 'own_lines "$tmp/app.err" | grep -q "^mouthclock: no font for Chinese text is installed"'
else
  check "mouthclock under zh_CN without a Chinese font: comes up" false
fi
stop_app

# Bengali digits with no Bengali face installed (Chinese and Latin ones only): one line of the
# program's naming the script and a package that has it; with the system's fonts, none (Qt's own
# word on a locale that is not generated is not the program's).
sed 's|</fontconfig>|<dir>/usr/share/fonts/opentype/noto</dir></fontconfig>|; s|fontcache|fontcache-cjk|' "$tmp/fonts.conf" >"$tmp/cjk.conf"
if try_launch -u LANGUAGE LC_ALL=bn_BD.UTF-8 FONTCONFIG_FILE="$tmp/cjk.conf" "$bindir/tickboard"; then
  check "tickboard under bn_BD without a Bengali face: one line naming it ($(own_lines "$tmp/app.err" | tr '\n' '|'))" \
    eval '[ "$(grep -c "^tickboard: " "$tmp/app.err")" -eq 1 ] && grep -q "^tickboard: .*Bengali.*install fonts-noto-ui-core" "$tmp/app.err"'
else
  check "tickboard under bn_BD without a Bengali face: comes up" false
fi
stop_app
if try_launch -u LANGUAGE LC_ALL=bn_BD.UTF-8 "$bindir/tickboard"; then
  check "tickboard under bn_BD with the system's fonts: nothing said ($(own_lines "$tmp/app.err" | tr '\n' '|'))" \
    eval '! grep -q "^tickboard: " "$tmp/app.err"'
else
  check "tickboard under bn_BD: comes up" false
fi
stop_app

# The wall clock jumps back an hour and forward a day: the beeps keep one a second.
stamp="$tmp/faketime"
echo "@2029-08-05 09:00:00" >"$stamp"
launch LD_PRELOAD="$faketime_lib" FAKETIME_TIMESTAMP_FILE="$stamp" FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 \
  "$bindir/mouthclock"
bells_from_first 5.2  # the span starts at a beep heard
sleep 1.5; echo "@2029-08-05 08:00:00" >"$stamp"
sleep 1.5; echo "@2029-08-06 08:00:00" >"$stamp"
n="$(bells_counted)"
check "beeps keep their cadence across clock jumps ($n in 5.2 s)" eval '[ "$n" -ge 4 ] && [ "$n" -le 6 ]'
kill "$app_pid"; wait_exit

# The X server goes away under a running program: it ends, without a crash.
launch "$bindir/mouthclock"
kill "$wm_pid" "$xvfb_pid"; wm_pid="" xvfb_pid=""
wait_exit
check "the X server going away ends it without a crash ($status)" eval '[ "$status" != running ] && [ "$status" -lt 128 ]'
[ "$status" != running ] && [ "$status" -ge 128 ] && gone mouthclock "$status" "$tmp/app.err"

# ---- Closed standard streams, resource limits, a charset other than UTF-8 ----------------------
rm -rf "$tmp"  # the server that went away
start_x
beeping=" mouthclock timer tickboard "

# start_with PREP [env assignments...] binary: starts the program in a subshell that inherits no
# descriptor above 2 and first runs PREP (a redirection closing fds 0-2, a ulimit); sets app_pid
# and wid, and fails when no window shows within 10 s.
start_with() {
  local prep="$1"; shift
  (
    for fd in $(ls "/proc/$BASHPID/fd"); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done 2>/dev/null
    eval "$prep"
    exec env "$@"
  ) </dev/null >"$tmp/app.out" 2>"$tmp/app.err" &
  app_pid=$!
  app_parent=$BASHPID
  status=""
  wid=""
  for _ in $(seq 100); do
    wid="$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1 || true)"
    [ -n "$wid" ] && return 0
    running || return 1
    sleep 0.1
  done
  return 1
}

# It runs: a first beep from those that beep, the window still there for the others; then SIGTERM
# ends it. Sets got to what was seen.
runs_and_ends() {
  got=""
  if [[ "$beeping" == *" $1 "* ]]; then
    got="$("$BELLCOUNT" 3 1 | tail -n 1) beep"
  elif running && xwininfo -id "$wid" >/dev/null 2>&1; then
    got="running"
  fi
  kill -TERM "$app_pid" 2>/dev/null; wait_exit 50
  got="${got:-gone}, SIGTERM: $status"
}
ran_ok() { [[ "$got" =~ ^(1\ beep|running),\ SIGTERM:\ 143$ ]]; }

# With XDG_RUNTIME_DIR unset Qt writes a line on stderr as it starts, and with no Chinese font the
# runtime writes one: neither may reach a descriptor of the program's own (the display connection,
# the signal pipe) standing where stderr was.
sed "s|fontcache|fontcache-dejavu|" >"$tmp/dejavu.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$tmp/fontcache</cachedir></fontconfig>
EOF
closings=(
  "stdin|exec <&-"
  "stdout|exec >&-"
  "stderr|exec 2>&-"
  "stdout and stderr|exec >&- 2>&-"
  "stdin, stdout and stderr|exec <&- >&- 2>&-"
)
for p in "${programs[@]}"; do
  for row in "${closings[@]}"; do
    IFS='|' read -r what prep <<<"$row"
    if start_with "$prep" -u XDG_RUNTIME_DIR FONTCONFIG_FILE="$tmp/dejavu.conf" "$bindir/$p"; then
      runs_and_ends "$p"
      check "$p with $what closed: a window, $got" ran_ok
    else
      check "$p with $what closed: a window" false; program_report
    fi
    stop_app
  done
done

# Limits. The system's font configuration with a cache of its own, made here: the shared cache
# may be out of date (other processes rewrite it), and a program that rebuilds it needs far more.
sed -e 's|<cachedir[^>]*>[^<]*</cachedir>||g' -e "s|</fontconfig>|<cachedir>$tmp/fontcache-all</cachedir></fontconfig>|" \
  -e 's|<include ignore_missing="yes">conf.d</include>|<include ignore_missing="yes">/etc/fonts/conf.d</include>|' \
  /etc/fonts/fonts.conf >"$tmp/all.conf"
FONTCONFIG_FILE="$tmp/all.conf" fc-cache
# The limits come from what a bare Qt window needs here, measured now: Qt releases differ in what
# they hold open as they start, and newer ICU data maps more as the program loads.
# bare_starts PREP: a bare Qt window shows, five starts out of five, under PREP.
bare_starts() {
  local _
  for _ in 1 2 3 4 5; do
    start_with "$1" FONTCONFIG_FILE="$tmp/all.conf" "$BAREQT" || { stop_app; return 1; }
    stop_app
  done
}
# The runtime holds one descriptor more than bare Qt (its signals' eventfd), and one more leaves
# room for Qt's own start, which at its lowest limit fails now and then (on Debian 13 a bare
# window started 29 times in 30 with 7 descriptors, so five in five may measure 7 or 8). The bare Qt window runs from about 120000 kB
# of address space, though not every time below about 200000 kB (Qt itself then fails now and
# then: a thread or the X connection gets no memory); burstpane, the largest, came up 8 times in 8
# at 220000 kB on Debian 12. The C library reserves 64 MB of address space for each further malloc
# arena, which threads meeting at the allocator can make (more likely on a busy machine): at
# 250000 kB burstpane once found no memory for its window's image while the suite ran in
# parallel. So the row stands an arena above that. Under
# the sanitizers, their runtime opens files of its own as it checks (/proc/self/maps), and their
# shadow memory cannot live under an address-space limit.
if [ -z "${ASAN_OPTIONS:-}" ]; then
  bare_fds=""
  for n in $(seq 5 32); do bare_starts "ulimit -n $n" && { bare_fds=$n; break; }; done
  check "a bare Qt window starts with at most 32 descriptors (from ${bare_fds:-none})" [ -n "$bare_fds" ]
  fds=$((${bare_fds:-30} + 2))
  limit_rows=("$fds descriptors (a bare Qt window's ${bare_fds:-?} and two)|ulimit -n $fds"
              "300000 kB of address space|ulimit -v 300000")
else
  limit_rows=("12 descriptors|ulimit -n 12")
fi
for p in "${programs[@]}"; do
  for row in "${limit_rows[@]}"; do
    IFS='|' read -r what prep <<<"$row"
    if start_with "$prep" FONTCONFIG_FILE="$tmp/all.conf" "$bindir/$p"; then
      runs_and_ends "$p"
      check "$p with $what: a window, $got" ran_ok
    else
      check "$p with $what: a window" false; program_report
    fi
    stop_app
  done
done

# Too little to start at all: the line names what ran out, not the display. The address space is
# just over what loading the program takes here (its --version answered; found by halving to
# 1000 kB), far below what a window needs. Not much more: on Debian 12, from about 6000 kB over
# that, Qt gets far enough to fail in other ways (a thread it cannot start, a glyph).
loads() { (ulimit -v "$1"; exec "$bindir/${programs[0]}" --version) >/dev/null 2>&1; }
low_rows=()
if [ -z "${ASAN_OPTIONS:-}" ]; then
  lo=1000 hi=250000
  while [ $((hi - lo)) -gt 1000 ]; do mid=$(((lo + hi) / 2)); if loads "$mid"; then hi=$mid; else lo=$mid; fi; done
  low_kb=$((hi + 2000))
  check "${programs[0]} loads under 250000 kB of address space (from $hi kB)" loads 250000
  low_rows=("5 descriptors|ulimit -n 5|too many open files"
            "$low_kb kB of address space (loading takes $hi)|ulimit -v $low_kb|out of memory")
fi
i=0
for row in "${low_rows[@]}"; do
  IFS='|' read -r what prep cause <<<"$row"
  p="${programs[$((i++ % ${#programs[@]}))]}"
  start_with "$prep" FONTCONFIG_FILE="$tmp/all.conf" "$bindir/$p"
  wait_exit 50
  check "$p with only $what: status $status ($(own_lines "$tmp/app.err" | grep "^$p:" | tr '\n' '|'))" \
    eval '[ "$status" = 1 ] && own_lines "$tmp/app.err" | grep -q "^$p: cannot start: $cause" && ! grep -q display "$tmp/app.err"'
  stop_app
done

# A GB18030 terminal gets the face names in GB18030 bytes. With AR PL UMing the only Chinese face,
# panelclock's clerical face is reported missing.
if [[ " ${programs[*]} " == *" panelclock "* ]]; then
  mkdir -p "$tmp/uming"; ln -sf /usr/share/fonts/truetype/arphic/uming.ttc "$tmp/uming/"
  sed "s|/usr/share/fonts/truetype/dejavu|$tmp/uming|; s|fontcache-dejavu|fontcache-uming|" "$tmp/dejavu.conf" >"$tmp/uming.conf"
  want="$(printf 'panelclock: font 隶书 is not installed; using AR PL UMing CN\n' | iconv -f UTF-8 -t GB18030 | od -An -tx1 | tr -d ' \n')"
  if ! locale -a | grep -qix 'zh_CN.gb18030'; then
    check "the locale zh_CN.GB18030 is installed (./dev setup makes it)" false
  elif start_with "" LC_ALL=zh_CN.GB18030 LANG=zh_CN.GB18030 FONTCONFIG_FILE="$tmp/uming.conf" "$bindir/panelclock"; then
    stop_app
    got="$(grep -a 'AR PL UMing CN$' "$tmp/app.err" | od -An -tx1 | tr -d ' \n')"
    check "panelclock under zh_CN.GB18030: the missing face named in GB18030 bytes" eval '[[ "$got" == *"$want"* ]]'
  else
    check "panelclock under zh_CN.GB18030: a window" false; program_report
  fi
fi

# The same missing face on a Chinese desktop, its messages not pinned to English: said in Chinese.
if [[ " ${programs[*]} " == *" panelclock "* ]]; then
  if start_with "" LANGUAGE= LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 FONTCONFIG_FILE="$tmp/uming.conf" "$bindir/panelclock"; then
    stop_app
    check "panelclock under zh_CN: the missing face said in Chinese ($(own_lines "$tmp/app.err" | tr '\n' '|'))" \
      grep -qx 'panelclock: 未安装字体 隶书；改用 AR PL UMing CN' "$tmp/app.err"
  else
    check "panelclock under zh_CN: a window" false; program_report
  fi
fi

rm -rf "$first_tmp" "$rt"
finish

# A private X server with a window manager, and real X clients to start, read and drive a
# program's window. Sourced by ./dev and by the end-to-end tests.

# libfaketime for this machine's architecture (the first found when dpkg cannot say which).
faketime_lib="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch 2>/dev/null)/faketime/libfaketime.so.1"
[ -f "$faketime_lib" ] || faketime_lib="$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 2>/dev/null | head -n 1)"

# ours PID PARENT: the process is still the child PARENT started. The kernel hands out PIDs again
# (pid_max is often 32768 and a test run goes through tens of thousands), so a PID that bash has
# already reaped may by now be anyone's, another test's program included.
ours() {
  local stat
  [ -n "${1:-}" ] && stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"  # the fields after the command name, which may hold spaces
  [ "$(cut -d' ' -f2 <<<"$stat")" = "${2:-$$}" ]
}

cleanup() {
  ours "${app_pid:-}" "${app_parent:-}" && kill "$app_pid" 2>/dev/null
  ours "${wm_pid:-}" "${x_parent:-}" && kill "$wm_pid" 2>/dev/null
  ours "${xvfb_pid:-}" "${x_parent:-}" && kill "$xvfb_pid" 2>/dev/null
  [ -n "${tmp:-}" ] && rm -rf "$tmp"
  return 0
}
trap cleanup EXIT

# Starts a private X server on a free display and a window manager on it; its screen is
# $x_screen when set (a benchmark's 3840x2160x24), 1024x768x24 otherwise. -noreset: without it
# the server resets when its last client leaves, and a client that connects meanwhile (the window
# manager, while it starts) finds the server in the middle of a reset.
start_x() {
  tmp="$(mktemp -d)"
  mkfifo "$tmp/displayfd"
  Xvfb -displayfd 3 -screen 0 "${x_screen:-1024x768x24}" -nolisten tcp -noreset 3>"$tmp/displayfd" >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  x_parent=$BASHPID
  local num
  read -r -t 20 num <"$tmp/displayfd" || { echo "Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }
  export DISPLAY=":$num"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  openbox --sm-disable >"$tmp/wm.log" 2>&1 &
  wm_pid=$!
  # The work area is the last thing the window manager sets at start-up: from then on it maps
  # new windows.
  for _ in $(seq 600); do
    if xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= [0-9]'; then return 0; fi
    ours "$wm_pid" "$x_parent" || break
    sleep 0.1
  done
  echo "the window manager did not start on $DISPLAY"
  cat "$tmp/wm.log" "$tmp/xvfb.log"
  exit 1
}

# The system's font configuration with a font cache of the session's own (FONTCONFIG_FILE): a
# process under libfaketime elsewhere on the machine makes fontconfig rewrite the shared caches,
# and a launch that meets a stale cache spends up to two seconds rebuilding it.
own_font_cache() {
  sed -e 's|<cachedir[^>]*>[^<]*</cachedir>||g' -e "s|</fontconfig>|<cachedir>$tmp/fontconfig</cachedir>\n</fontconfig>|" \
    /etc/fonts/fonts.conf >"$tmp/fonts.conf"
  export FONTCONFIG_FILE="$tmp/fonts.conf"
}

# spawn [env assignments...] binary: starts a program in the background, its output in the
# session's files; sets app_pid (spawned: for a start of another shape).
spawn() {
  env "$@" >"$tmp/app.out" 2>"$tmp/app.err" &
  spawned
}
spawned() {
  app_pid=$!
  app_parent=$BASHPID
  status=""
  wid=""
}

# window_shown [TENTHS]: waits (60 s by default) for the spawned program's window to show; sets
# wid. Fails, saying why, when none does; a program still running without one is then killed.
window_shown() {
  wid=""
  wait_for "${1:-600}" eval 'wid="$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1)"; [ -n "$wid" ] || ! running' || true
  if [ -z "$wid" ]; then
    if running; then
      echo "no window appeared on $DISPLAY; window manager: $(ours "${wm_pid:-}" "${x_parent:-}" && echo running || echo gone)"
      cat "$tmp/wm.log"
      echo "-- the program's stderr:"; cat "$tmp/app.err"
      kill -9 "$app_pid" 2>/dev/null; wait_exit
    else
      wait_exit 1
      echo "the program ended before its window appeared"; program_report
    fi
    return 1
  fi
}

# window_up [TENTHS]: window_shown, then the window manager has taken the window in and the
# program answers on it.
window_up() {
  window_shown "$@" || return 1
  wait_managed "$wid" || { echo "the window manager did not take the window in"; xprop -id "$wid"; return 1; }
  settled || { echo "the program does not answer on its window"; return 1; }
}

# try_launch [env assignments...] binary: starts a program and waits for its window (see
# window_up); sets app_pid and wid. launch: the same, and a program that does not come up ends
# the script.
try_launch() { spawn "$@"; window_up; }
launch() { try_launch "$@" || exit 1; }

# The program has handled what the server sent it so far: its first paint after a launch, the
# input sent to it. Needs the e2e tests' roundtrip tool; without it (./dev run) this is a no-op.
settled() { [ -z "${ROUNDTRIP:-}" ] || "$ROUNDTRIP" "$wid"; }

# wait_for TENTHS command...: polls the command every tenth of a second until it succeeds, for at
# most TENTHS tenths; fails when it never did. The limit is generous: a slow start-up on a fresh
# or loaded machine is not what a test checks.
wait_for() {
  local n="$1"; shift
  for _ in $(seq "$n"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# The window manager has taken a shown client window in: it has put it in the normal state and,
# when it keeps them, set its frame extents (zero for a borderless one).
managed() {
  local props
  props="$(xprop -id "$1" _NET_FRAME_EXTENTS WM_STATE 2>/dev/null)"
  grep -q 'window state: Normal' <<<"$props" || return 1
  xprop -root _NET_SUPPORTED 2>/dev/null | grep -qw _NET_FRAME_EXTENTS || return 0
  grep -q '^_NET_FRAME_EXTENTS.*= [0-9]' <<<"$props"
}
wait_managed() { wait_for 300 managed "$1"; }

# Launches with the wall clock fixed at a start moment ("2029-08-05 09:00:00"), still ticking.
launch_at() {
  local when="$1"; shift
  launch LD_PRELOAD="$faketime_lib" FAKETIME="@$when" DONT_FAKE_MONOTONIC=1 FAKETIME_NO_CACHE=1 NO_FAKE_STAT=1 "$@"
}

client_size() { xwininfo -id "$wid" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}'; }
frame_extents() { xprop -id "$wid" _NET_FRAME_EXTENTS | sed -n 's/.*= //p'; }
wm_state() { xprop -id "$wid" _NET_WM_STATE; }
window_name() { xprop -id "$wid" _NET_WM_NAME | sed -n 's/.*= "\(.*\)"$/\1/p'; }

# Clicks at a point of the client area.
click_at() {
  xdotool mousemove --window "$wid" "$1" "$2" click 1
}

# Types keys into the program's window through the server, as a keyboard would (keys sent to a
# window directly can leave a key held down when the press ends the program).
# The window manager's own keys (Alt+F4) act on the window it holds active, which it learns from
# the focus change a moment later: wait for that too.
keys() {
  xdotool windowfocus --sync "$wid"
  local active
  for _ in $(seq 300); do
    active="$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')"
    [ -n "$active" ] && [ "$((active))" -eq "$((wid))" ] && break
    sleep 0.1
  done
  xdotool key "$@"
}

running() { ours "${app_pid:-}" "${app_parent:-}"; }

# Waits for the program to end (in tenths of a second, 30 s by default: an end under the
# sanitizers on a loaded machine is slow, and a hang is still one); sets status to its exit
# status, or to "running" when it did not end. A program already reaped keeps its status.
wait_exit() {
  [ -z "${app_pid:-}" ] && [ -n "${status:-}" ] && return 0
  status=running
  for _ in $(seq "${1:-300}"); do
    if ! running; then
      wait "$app_pid" && status=0 || status=$?
      app_pid=""
      return 0
    fi
    sleep 0.1
  done
}

# What became of the program: running, or its exit status (with the signal's name when one ended
# it), then what it wrote on stderr. For a failed check to say why.
program_report() {
  if [ -z "${app_pid:-}" ] && [ -z "${status:-}" ]; then
    echo "   no program was started"
  elif running; then
    echo "   the program is still running (pid $app_pid)"
  else
    wait_exit 1
    local how="$status"
    [[ "$status" =~ ^[0-9]+$ ]] && [ "$status" -gt 128 ] && how="$status (signal $(kill -l "$((status - 128))" 2>/dev/null))"
    echo "   the program ended with status $how"
  fi
  if [ -s "$tmp/app.err" ]; then
    echo "   its stderr:"
    sed 's/^/   | /' "$tmp/app.err" | tail -n 40
  else
    echo "   its stderr was empty"
  fi
}

# Saves a PNG of a screen region (the client window by default).
screenshot() { import -window "${2:-$wid}" "$1" 2>/dev/null; }

# The colour of one pixel of the client window, as "r,g,b".
pixel() {
  import -window "$wid" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | sed -n '2s/^[^(]*(\([0-9,]*\)).*/\1/p'
}

# The window manager's frame around the client window, or the client window when it has none.
frame_window() {
  local tree parent
  tree="$(xwininfo -id "$wid" -children)"
  grep -q 'Parent window id: .*(the root window)' <<<"$tree" && { echo "$wid"; return; }
  parent="$(sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$tree")"
  echo "${parent:-$wid}"
}

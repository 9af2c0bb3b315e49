# The borderless calendars under KWin, as KWin itself holds them (skipTaskbar, skipSwitcher,
# skipPager through its scripting interface): for windows it took over from another window
# manager, which kept only the states it knows, and for windows it managed from the start.
. "$(dirname "$0")/lib.sh"
bindir="$1"
programs=()
for p in mouthclock panelclock; do [ -x "$bindir/$p" ] && programs+=("$p"); done

start_x
# A session bus of the test's own for KWin's interface, and a home and runtime folder for its
# configuration.
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/home/.config"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-daemon --session --fork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-pid=4 4>"$tmp/bus.pid"
bus_pid="$(cat "$tmp/bus.pid")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
kwin_pid="" pids=()
end_all() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$kwin_pid" ] && kill "$kwin_pid" 2>/dev/null
  kill "$bus_pid" 2>/dev/null
  cleanup
}
trap end_all EXIT

# KWin in place of openbox: it has taken over once the window manager's check window is its own.
wm_name() {
  local check
  check="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')"
  [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"$/\1/p'
}
start_kwin() {
  # No compositing: Xvfb has no GL for it, and the states do not depend on it.
  KWIN_COMPOSE=N kwin_x11 --replace >"$tmp/kwin.log" 2>&1 &
  kwin_pid=$!
  wait_for 300 eval '[ "$(wm_name)" = KWin ]' && wait_for 300 dbus-send --session --print-reply --dest=org.kde.KWin \
    /Scripting org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

# kwin_says PID: KWin's own flags of the window of that process, as "skipTaskbar=… skipSwitcher=…
# skipPager=…", printed by a script KWin runs (its print() goes to KWin's stderr).
kwin_says() {
  # Numbered in a file: it runs in subshells.
  local probe=$(($(cat "$tmp/probes" 2>/dev/null || echo 0) + 1))
  echo "$probe" >"$tmp/probes"
  local script="$tmp/probe$probe.js" id line
  cat >"$script" <<EOF
var ws = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < ws.length; ++i)
    if (ws[i].pid == $1)
        print("probe$probe skipTaskbar=" + ws[i].skipTaskbar + " skipSwitcher=" + ws[i].skipSwitcher +
              " skipPager=" + ws[i].skipPager);
EOF
  id="$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript \
    string:"$script" string:"probe$probe" | awk '/int32/ {print $2}')"
  [ -n "$id" ] || return 1
  # The script's object is /N before KWin 6, /Scripting/ScriptN from it.
  dbus-send --session --print-reply --dest=org.kde.KWin "/Scripting/Script$id" org.kde.kwin.Script.run >/dev/null 2>&1 ||
    dbus-send --session --print-reply --dest=org.kde.KWin "/$id" org.kde.kwin.Script.run >/dev/null
  wait_for 50 grep -q "probe$probe skipTaskbar" "$tmp/kwin.log"
  line="$(grep -o "probe$probe skip.*" "$tmp/kwin.log" | head -n 1)"
  dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.unloadScript string:"probe$probe" >/dev/null
  echo "${line#probe$probe }"
}

# launch_bare binary: started with its window up and in the normal state (KWin without its
# decoration plugin sets no frame extents); its pid goes to pids and to pid.
launch_bare() {
  "$1" >"$tmp/$(basename "$1").err" 2>&1 &
  pid=$!
  pids+=("$pid")
  local w=""
  wait_for 300 eval 'w="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)"; [ -n "$w" ]' &&
    wait_for 300 eval 'xprop -id "$w" WM_STATE | grep -q "window state: Normal"'
}

want="skipTaskbar=true skipSwitcher=true skipPager=true"

# Taken over: openbox manages them first and drops the switcher state; KWin reads what is left.
declare -A pid_of
for p in "${programs[@]}"; do
  launch_bare "$bindir/$p" || { check "$p comes up under openbox" false; continue; }
  pid_of[$p]=$pid
done
check "KWin takes over from openbox" start_kwin || { cat "$tmp/kwin.log"; exit 1; }
for p in "${!pid_of[@]}"; do
  got=""
  wait_for 30 eval 'got="$(kwin_says "${pid_of[$p]}")"; [ "$got" = "$want" ]'
  check "$p taken over by KWin: $got" [ "$got" = "$want" ]
done
for p in "${pids[@]}"; do kill "$p"; wait "$p" 2>/dev/null; done
pids=()

# Managed by KWin from the start.
for p in "${programs[@]}"; do
  launch_bare "$bindir/$p" || { check "$p comes up under KWin" false; continue; }
  got="$(kwin_says "$pid")"
  check "$p under KWin from the start: $got" [ "$got" = "$want" ]
  state="$(xprop -id "$(xdotool search --onlyvisible --pid "$pid" | head -n 1)" _NET_WM_STATE)"
  check "$p under KWin: the three states on the window ($state)" eval 'for s in _NET_WM_STATE_SKIP_TASKBAR \
    _NET_WM_STATE_SKIP_PAGER _KDE_NET_WM_STATE_SKIP_SWITCHER; do grep -qw "$s" <<<"$state" || exit 1; done'
done

finish

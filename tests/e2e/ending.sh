# How the programs end when they are not asked through their window: a signal while the error box
# waits for the user, and a display connection that is cut (xkill, the X server's or the Wayland
# compositor's end), told in the user's language.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/wayland-session.sh"
bindir="$1"
programs=()
for p in mouthclock panelclock burstpane timer tickboard; do [ -x "$bindir/$p" ] && programs+=("$p"); done

start_x
# Lines on stderr that are not the toolkit's notes about the environment and not the Wayland
# client library's log, whose lines start with a time in brackets (seconds, or in newer releases
# the time of day).
own_lines() { grep -v '^QStandardPaths\|^\[ *[0-9.:]*\]' "$tmp/app.err"; }

# ---- A signal while the error box is shown ----------------------------------------------------
# The clock cannot be read (a time past the C library's years), and the program says so in a box.
# It runs with SIGALRM blocked, so that the runtime's emergency end (an alarm two seconds after a
# signal) cannot end it: only the end it takes at once can. SIGINT and SIGHUP are set to their
# defaults as a terminal's would be (this script's background jobs start with SIGINT ignored, and
# under nohup SIGHUP too).
cat >"$tmp/held-alarm" <<'EOF'
#!/usr/bin/env python3
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
signal.signal(signal.SIGHUP, signal.SIG_DFL)
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGALRM})
os.execv(sys.argv[1], sys.argv[1:])
EOF
chmod +x "$tmp/held-alarm"
box_rows=("TERM|143" "INT|130" "HUP|129")
box_shown() { xdotool search --all --onlyvisible --pid "$app_pid" --name "^$p\$" >/dev/null 2>&1; }
for p in "${programs[@]}"; do
  [ "$p" = burstpane ] && continue  # it reads no clock
  for row in "${box_rows[@]}"; do
    IFS='|' read -r sig want <<<"$row"
    env LD_PRELOAD="$faketime_lib" FAKETIME="+100000000000000000" DONT_FAKE_MONOTONIC=1 \
      "$tmp/held-alarm" "$bindir/$p" >"$tmp/app.out" 2>"$tmp/app.err" &
    app_pid=$! app_parent=$BASHPID status=""
    if ! wait_for 300 eval 'box_shown || ! running'; then
      check "$p: the error box comes up" false; program_report; kill -9 "$app_pid"; wait_exit; continue
    fi
    if ! running; then
      wait_exit; check "$p: the error box comes up" false; program_report; continue
    fi
    said="$(own_lines)"
    kill -"$sig" "$app_pid"
    wait_exit 100  # five times the alarm's two seconds
    check "$p: SIG$sig with the error box shown ends it at once ($status; $said)" \
      eval '[ "$status" = "$want" ] && [ "$said" = "$p: error: the clock cannot be read" ]'
    [ "$status" = running ] && { kill -9 "$app_pid"; wait_exit; }
  done
done

# ---- A display connection that is cut ------------------------------------------------------------
# Rows: language | environment | the line wanted, P for the program and D for the display.
lost_rows=(
  "C|LC_ALL=C.UTF-8|P: lost the connection to the display D"
  "zh_CN|LC_ALL=zh_CN.UTF-8|P: 与显示 D 的连接已断开"
)
# lost_line_is WANT: the program ended with status 1 and wrote that one line and no other.
lost_line_is() { [ "$status" = 1 ] && [ "$(own_lines)" = "$1" ]; }
for p in "${programs[@]}"; do
  for row in "${lost_rows[@]}"; do
    IFS='|' read -r lang envs want <<<"$row"
    want="${want//P/$p}" want="${want//D/$DISPLAY}"
    # shellcheck disable=SC2086
    launch -u LANGUAGE $envs "$bindir/$p"
    xkill -id "$wid" >/dev/null
    wait_exit
    check "$p under $lang: its connection cut by xkill, one line of its own ($status: $(own_lines | tr '\n' '|'))" \
      lost_line_is "$want"
  done
done

# The X server goes away under a running program.
for row in "${lost_rows[@]}"; do
  IFS='|' read -r lang envs want <<<"$row"
  p=timer
  want="${want//P/$p}" want="${want//D/$DISPLAY}"
  # shellcheck disable=SC2086
  launch -u LANGUAGE $envs "$bindir/$p"
  kill "$wm_pid" "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; wm_pid="" xvfb_pid=""
  wait_exit
  check "$p under $lang: the X server gone, one line of its own ($status: $(own_lines | tr '\n' '|'))" lost_line_is "$want"
  x_tmp="$tmp"; start_x; rm -rf "$x_tmp"
done

# The Wayland compositor goes away under a running program.
# Qt's Wayland plugin is the set-up's to install (its file's name changes from one Qt to the next):
# without it the program does not start and the rows fail; only a missing compositor skips them.
if command -v weston >/dev/null; then
  # The beep there is a sound event; where no sound server answers, ALSA plays it, here into a
  # file (a machine without a sound card would otherwise have ALSA's complaints on stderr).
  mkdir -p "$tmp/alsa"
  printf 'pcm.!default { type file; slave.pcm "null"; file "%s/sound.raw"; format "raw" }\n' "$tmp/alsa" >"$tmp/alsa/.asoundrc"
  for row in "${lost_rows[@]}"; do
    IFS='|' read -r lang envs want <<<"$row"
    p=mouthclock
    want="${want//P/$p}"
    [ "$lang" = C ] && want="${want/the display D/the Wayland display wl-forms}" || want="${want/与显示 D/与 Wayland 显示 wl-forms}"
    start_weston
    # Its socket takes connections (the file is there from before it listens).
    wait_for 100 python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).connect(sys.argv[1])' "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    # The client library logs its requests (lines of its own, set aside below): the window is up
    # once a surface is committed.
    # shellcheck disable=SC2086
    launch_wayland LANGUAGE= HOME="$tmp/alsa" WAYLAND_DEBUG=client $envs "$bindir/$p"
    wait_for 300 eval 'grep -q "wl_surface[@#][0-9]*\.commit" "$tmp/app.err" || ! running'
    kill "$weston_pid"; wait "$weston_pid" 2>/dev/null; weston_pid=""
    wait_exit
    check "$p under $lang on Wayland: the compositor gone, one line of its own ($status: $(own_lines | tr '\n' '|'))" \
      lost_line_is "$want"
  done
else
  echo "skipped the Wayland rows: weston is not installed"
fi

finish

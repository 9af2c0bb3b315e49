# A private headless Wayland compositor and a sound server that plays into a null sink: where the
# beep under Wayland goes. Sourced after tools/xsession.sh (ours, wait_for, cleanup) by the
# Wayland bell test and by bench/wayland/run.sh; both work in XDG_RUNTIME_DIR, made here.

wayland_session_dir() {  # a private runtime folder under $tmp, made once
  [ -n "${tmp:-}" ] || tmp="$(mktemp -d)"
  export XDG_RUNTIME_DIR="$tmp/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}

wayland_session_stop() {
  ours "${weston_pid:-}" "${session_parent:-}" && kill "$weston_pid" 2>/dev/null
  ours "${pulse_pid:-}" "${session_parent:-}" && kill "$pulse_pid" 2>/dev/null
  cleanup
}
trap wayland_session_stop EXIT

# start_weston: the compositor alone (no Xwayland); exports WAYLAND_DISPLAY.
start_weston() {
  wayland_session_dir
  weston --backend=headless-backend.so --socket=wl-forms --idle-time=0 --no-config >"$tmp/weston.log" 2>&1 &
  weston_pid=$!
  session_parent=$BASHPID
  wait_for 100 [ -S "$XDG_RUNTIME_DIR/wl-forms" ] || { echo "weston did not start"; cat "$tmp/weston.log"; exit 1; }
  export WAYLAND_DISPLAY=wl-forms
}

# start_sound_server: pulseaudio with one null sink and nothing else, its socket in
# XDG_RUNTIME_DIR (where clients look first). No session bus and no X display: it registers
# nowhere and publishes nothing.
start_sound_server() {
  wayland_session_dir
  mkdir -p "$tmp/pulse-home"
  env -u DISPLAY HOME="$tmp/pulse-home" DBUS_SESSION_BUS_ADDRESS=disabled: \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no --realtime=no \
    --high-priority=no --log-target=stderr -L "module-native-protocol-unix auth-anonymous=1" \
    -L "module-null-sink sink_name=null" >"$tmp/pulse.log" 2>&1 &
  pulse_pid=$!
  session_parent=$BASHPID
  wait_for 100 eval 'pactl info >/dev/null 2>&1' || { echo "the sound server did not start"; cat "$tmp/pulse.log"; exit 1; }
}

stop_sound_server() {
  ours "${pulse_pid:-}" "${session_parent:-}" && kill "$pulse_pid" 2>/dev/null
  wait "$pulse_pid" 2>/dev/null
  pulse_pid=""
}

# The sound server's clients, one line each: "INDEX PID", the newest (the pactl asking) last.
# Indexes are handed out in turn and never again, so the newest index counts every connection
# the server has taken so far.
sound_clients() {
  LC_ALL=C pactl list clients | awk '/^Client #/ {id = substr($2, 2)}
    /application.process.id = / {gsub(/"/, "", $3); print id, $3}'
}

# The names of the sounds in the server's sample cache, one a line.
cached_samples() { LC_ALL=C pactl list samples short | cut -f2; }

# launch_wayland [env assignments...] binary: starts a program on the compositor; sets app_pid
# (tools/xsession.sh's running and wait_exit then apply).
launch_wayland() {
  env -u DISPLAY QT_QPA_PLATFORM=wayland "$@" >"$tmp/app.out" 2>"$tmp/app.err" &
  app_pid=$!
  app_parent=$BASHPID
  status=""
}

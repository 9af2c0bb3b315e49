# The beep under Xwayland (a Wayland compositor's X server, QT_QPA_PLATFORM=xcb): the desktop's
# sound event, no X bell; under an X server of its own the X bell, no sound event. There is no
# sound server here: ALSA's default device, set in the program's HOME, writes each sound played to
# a file (afresh: its time of change tells a new one), and bellcount hears the X bells.
. "$(dirname "$0")/lib.sh"
bindir="$1"
start_x

sound_home() {  # sound_home DIR: a HOME whose ALSA default device plays into DIR/sound.raw
  mkdir -p "$1"
  printf 'pcm.!default { type file; slave.pcm "null"; file "%s/sound.raw"; format "raw" }\n' "$1" >"$1/.asoundrc"
}
x_bells() { beeps_after_first 3.2; }  # the X bells of 3.2 s from a first one
sound_bytes() { stat -c %s "$1/sound.raw" 2>/dev/null || echo 0; }
sound_time() { stat -c %.9Y "$1/sound.raw" 2>/dev/null; }
stop() { kill -TERM "$app_pid"; wait_exit; check_exit "$1: SIGTERM ends it with status 143" 143; }

# The contrast first: Xvfb is no Xwayland, whatever sound device there is.
sound_home "$tmp/xvfb"
launch HOME="$tmp/xvfb" "$bindir/tickboard"
bells="$(x_bells)"
check "under Xvfb: about one X bell a second ($bells)" eval '[ "$bells" -ge 2 ] && [ "$bells" -le 4 ]'
check "under Xvfb: no sound event played" [ "$(sound_bytes "$tmp/xvfb")" = 0 ]
stop "under Xvfb"

# A headless compositor with Xwayland, which it starts for the first X client.
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=wl-forms --idle-time=0 --no-config --xwayland \
  >"$tmp/weston.log" 2>&1 &
weston_pid=$!
weston_parent=$BASHPID
trap 'ours "$weston_pid" "$weston_parent" && kill "$weston_pid" 2>/dev/null; cleanup' EXIT
display=""
for _ in $(seq 100); do
  display="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$tmp/weston.log")"
  [ -n "$display" ] && break
  ours "$weston_pid" "$weston_parent" || break
  sleep 0.1
done
[ -n "$display" ] || { echo "weston did not start Xwayland"; cat "$tmp/weston.log"; exit 1; }
export DISPLAY="$display" WAYLAND_DISPLAY=wl-forms

sound_home "$tmp/xwayland"
launch HOME="$tmp/xwayland" QT_QPA_PLATFORM=xcb "$bindir/tickboard"
# The first tick's sound event starts the span in which no X bell may come.
wait_for 300 eval '[ "$(sound_bytes "$tmp/xwayland")" -gt 0 ]'
bells="$(tail -n 1 <<<"$("$BELLCOUNT" 3.2)")"
played="$(sound_bytes "$tmp/xwayland")" when="$(sound_time "$tmp/xwayland")"
check "under Xwayland: no X bell ($bells)" [ "$bells" = 0 ]
check "under Xwayland: the sound event played ($played bytes)" [ "$played" -gt 0 ]
check "under Xwayland: played again at the next tick" wait_for 300 differs "$when" sound_time "$tmp/xwayland"
check_running "under Xwayland: still running"
stop "under Xwayland"

# Where no sound device plays the event, the X bell is all there is.
mkdir -p "$tmp/silent"
launch HOME="$tmp/silent" QT_QPA_PLATFORM=xcb "$bindir/tickboard"
bells="$(x_bells)"
check "under Xwayland without a sound device: the X bell instead ($bells)" eval '[ "$bells" -ge 2 ] && [ "$bells" -le 4 ]'
stop "under Xwayland without a sound device"

finish

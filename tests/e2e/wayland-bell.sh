# The beep under Wayland (Qt's Wayland platform on a headless compositor): the desktop's sound
# event, played by a sound server from its sample cache over one connection kept for the
# program's life; without a sound server, through ALSA's default device.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/wayland-session.sh"
bindir="$1"
start_weston

stop() { kill -TERM "$app_pid"; wait_exit; check_exit "$1: SIGTERM ends it with status 143" 143; }
sound_bytes() { stat -c %s "$1/sound.raw" 2>/dev/null || echo 0; }
sound_time() { stat -c %.9Y "$1/sound.raw" 2>/dev/null; }

# No sound server: the sound backend that needs one cannot open, ALSA's plays instead (its
# default device, set in the program's HOME, writes each sound afresh to a file).
mkdir -p "$tmp/alsa"
printf 'pcm.!default { type file; slave.pcm "null"; file "%s/sound.raw"; format "raw" }\n' "$tmp/alsa" >"$tmp/alsa/.asoundrc"
launch_wayland HOME="$tmp/alsa" "$bindir/mouthclock"
check "without a sound server: the sound event played through ALSA" wait_for 300 eval '[ "$(sound_bytes "$tmp/alsa")" -gt 0 ]'
when="$(sound_time "$tmp/alsa")"
check "without a sound server: played again at the next tick" wait_for 300 differs "$when" sound_time "$tmp/alsa"
stop "without a sound server"

# A sound server on a null sink; its events (a sink input for each sound played) go to a file.
start_sound_server
LC_ALL=C pactl subscribe >"$tmp/events" 2>&1 &
events_pid=$!
plays() { grep -c "^Event 'new' on sink-input" "$tmp/events"; }
# Subscribed once a client's coming is heard.
wait_for 100 eval 'pactl info >/dev/null; [ -s "$tmp/events" ]'

mkdir -p "$tmp/home"
launch_wayland HOME="$tmp/home" "$bindir/mouthclock"
check "with a sound server: the first beep reaches it" wait_for 300 eval '[ "$(plays)" -gt 0 ]'
first="$(sound_clients)" plays_first="$(plays)"
ours_first="$(awk -v pid="$app_pid" '$2 == pid' <<<"$first")"
check "with a sound server: the program is one client ($(echo $ours_first))" [ "$(grep -c . <<<"$ours_first")" = 1 ]
check "with a sound server: four more beeps reach it" wait_for 150 eval '[ "$(plays)" -ge $((plays_first + 4)) ]'
then="$(sound_clients)"
ours_then="$(awk -v pid="$app_pid" '$2 == pid' <<<"$then")"
check "with a sound server: still that one client ($(echo $ours_then), first $ours_first)" [ "$ours_then" = "$ours_first" ]
# Between the two listings the server took one connection: the second listing's own.
newest_first="$(tail -n 1 <<<"$first" | cut -d' ' -f1)" newest_then="$(tail -n 1 <<<"$then" | cut -d' ' -f1)"
check "with a sound server: no connection made meanwhile (clients #$newest_first then #$newest_then)" \
  [ "$((newest_then - newest_first))" = 1 ]
check "with a sound server: the bell in its sample cache" eval 'cached_samples | grep -qx bell'
check_running "with a sound server: still running"
stop "with a sound server"
kill "$events_pid" 2>/dev/null

finish

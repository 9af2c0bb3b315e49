# The beep under Wayland (Qt's Wayland platform on a headless compositor): the desktop's sound
# event, played by a sound server from its sample cache over one connection kept for the
# program's life; without a sound server, through ALSA's default device. And the window it
# repaints: one commit a tick, paced by the compositor's frame callbacks.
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
# The client library logs each request and event of the window system to stderr: "[time]", from
# libwayland 1.23 on the event queue's name in braces, then "-> " for a request, and the object
# as interface@id (from 1.23 interface#id).
launch_wayland HOME="$tmp/home" WAYLAND_DEBUG=client "$bindir/mouthclock"
requests() { grep -c -E -- "-> wl_surface[@#][0-9]+\.$1\(" "$tmp/app.err"; }
# The frame callbacks asked for and those answered ("ASKED ANSWERED"); other callbacks (a round
# trip's) are no frame's, and an id is used again once its callback is done.
frame_callbacks() {
  awk '/-> wl_surface[@#][0-9]+\.frame\(new id wl_callback[@#]/ {match($0, /wl_callback[@#][0-9]+/); id = substr($0, RSTART + 12, RLENGTH - 12); asked++; pending[id] = 1}
    /[]}] wl_callback[@#][0-9]+\.done\(/ {match($0, /wl_callback[@#][0-9]+/); id = substr($0, RSTART + 12, RLENGTH - 12); if (id in pending) {answered++; delete pending[id]}}
    END {print asked + 0, answered + 0}' "$tmp/app.err"
}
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

# The window: one commit a tick, each paced by a frame callback that the compositor answers.
commits_first="$(requests commit)" frames_first="$(requests frame)" plays_window="$(plays)"
wait_for 150 eval '[ "$(plays)" -ge $((plays_window + 4)) ]'
commits="$(($(requests commit) - commits_first))" frames="$(($(requests frame) - frames_first))"
ticks="$(($(plays) - plays_window))"
check "the window: one commit a tick ($commits commits, $ticks beeps)" \
  eval '[ "$commits" -ge $((ticks - 1)) ] && [ "$commits" -le $((ticks + 1)) ]'
check "the window: a frame callback asked for with each commit ($frames, $commits commits)" [ "$frames" = "$commits" ]
read -r asked answered <<<"$(frame_callbacks)"
check "the window: every frame callback answered but the last ($answered of $asked)" \
  eval '[ "$asked" -gt 0 ] && [ "$answered" -ge $((asked - 1)) ]'

# Taken out of the cache (as a desktop's sound settings may do), the bell goes back into it at a
# next beep, from the sound theme's file, over the same connection, and the beeps go on.
pactl remove-sample bell
plays_removed="$(plays)"
check "taken out of the sample cache: the bell back in it" wait_for 300 eval 'cached_samples | grep -qx bell'
check "taken out of the sample cache: played again" wait_for 300 eval '[ "$(plays)" -ge $((plays_removed + 2)) ]'
ours_last="$(awk -v pid="$app_pid" '$2 == pid' <<<"$(sound_clients)")"
check "taken out of the sample cache: still that one client ($(echo $ours_last))" [ "$ours_last" = "$ours_first" ]
check_running "with a sound server: still running"
stop "with a sound server"
kill "$events_pid" 2>/dev/null

finish

# tickboard end to end: the installed binary in a real X server under a window manager.
. "$(dirname "$0")/lib.sh"
bin="$1"
start_x

# Dark pixels in a client-area rectangle (x y w h): text drawn there.
ink() {
  import -window "$wid" -crop "$3x$4+$1+$2" +repage png:- 2>/dev/null |
    convert png:- -colorspace Gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:
}
# Keys through the server (XTEST) to our window, focused first: a key's release still reaches
# the server when its press has ended the program, so no key is left held down (its repeats
# would go to the next window).
press() { xdotool windowfocus --sync "$wid" key "$@"; }
shot() { import -window "$wid" -crop "$3x$4+$1+$2" +repage -depth 8 rgb:- 2>/dev/null | md5sum; }
time_label() { echo 160 32 129 41; }
date_label() { echo 160 112 129 41; }

launch_at "2029-08-05 09:00:00" "$bin"
check "client area is 312 x 213" [ "$(client_size)" = "312x213" ]
top="$(frame_extents | cut -d, -f3 | tr -d " ")"
check "a title bar ($top px)" [ "${top:-0}" -ge 10 ]
check "caption is the window name" [ "$(window_name)" = "tickboard" ]
check "caption 当前时间为： on screen" [ "$(ink 24 32 121 41)" -gt 100 ]
check "caption 当前日期为： on screen" [ "$(ink 24 112 121 41)" -gt 100 ]
check "the time in its label" [ "$(ink $(time_label))" -gt 50 ]
check "the date in its label" [ "$(ink $(date_label))" -gt 50 ]
check "退出 on its button" [ "$(ink 172 180 113 25)" -gt 40 ]

out="$("$BELLCOUNT" 3.2)"
beeps="$(tail -n 1 <<<"$out")"
check "about one beep a second ($beeps)" [ "$beeps" -ge 2 ] && [ "$beeps" -le 4 ]
t0="$(shot $(time_label))" d0="$(shot $(date_label))"
sleep 1.1
check "the time is rewritten" [ "$(shot $(time_label))" != "$t0" ]
check "the date is not" [ "$(shot $(date_label))" = "$d0" ]
kill -TERM "$app_pid"
wait_exit 20

launch "$bin"
press space
wait_exit
check "Space right after the start ends it with status 0" [ "$status" = 0 ]

launch "$bin"
press Return
wait_exit
check "Return right after the start ends it with status 0" [ "$status" = 0 ]

launch "$bin"
click_at 228 192
wait_exit
check "a click on 退出 ends it with status 0" [ "$status" = 0 ]

launch "$bin"
press alt+F4
wait_exit
check "closing the window (Alt+F4 to the window manager) ends it with status 0" [ "$status" = 0 ]

finish
